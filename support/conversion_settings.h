// Settings under which a converter does the work that it would do for a player.
#pragma once

#include <memory>
#include <vector>

#include "support/picture.h"
#include "zenthra/zenthra.h"

namespace zenthra::support {

// For pictures from `ToLumaChroma`, read as either kind: white balance, a matrix, and sRGB output.
// The optional stages have their settings but are off. `topCode` is 255 or 65535 for a curve of
// codes, and 0 for a curve of values.
std::unique_ptr<ConversionParams> MakeTypicalParams(const LumaChromaPicture& picture, int topCode);

// A gentle look: more contrast, and some crosstalk between the channels.
std::vector<float> MakeTypicalLut3D(int size);

}  // namespace zenthra::support
