// Maps pixels through the host's 3D table.
#pragma once

#include "convert/common/pixels.h"

namespace zenthra {

// `table` has `size`^3 points of three floats; no float outside it is read.
void TetrahedralLut3D(PixelBatch pixels, const float* table, uint32_t size);

}  // namespace zenthra
