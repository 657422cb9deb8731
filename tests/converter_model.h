// Pixel conversion in plain scalar code, one pixel at a time. Shares no code with the library.
#pragma once

#include <vector>

#include "support/host_contract.h"

namespace zenthra::model {

struct Conversion {
  support::Source source;
  support::FormatInfo format;
  const ConversionParams* params;
  const uint16_t* plane0;
  const int16_t* plane1;
  const int16_t* plane2;
  DestRect rect;
  uint16_t stride;
  bool bottomUpRows;
  const float* lut3d;  // null: no 3D table
  uint32_t lut3dSize;
};

// The destination buffer after the whole rectangle has been converted.
std::vector<uint8_t> Convert(const Conversion& conversion);

}  // namespace zenthra::model
