// Generated pictures. The same size always gives the same picture.
#pragma once

#include "support/picture.h"

namespace zenthra::support {

// Colour bars, a hue sweep, shaded balls and a grey ramp: shows wrong colours and seams at a
// glance.
RgbImage MakeTestCard(int width, int height);

// Has the statistics of a photograph: detail at every scale, some sharp edges, and grain.
RgbImage MakeGrainyScene(int width, int height);

}  // namespace zenthra::support
