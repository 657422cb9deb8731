// From luma and colour differences to 12-bit red, green and blue.
#pragma once

#include "convert/common/pixels.h"

namespace zenthra {

// With 16-bit inputs every step is exact.
ZENTHRA_INLINE Rgb LumaDiffToRgb(F32x8 y, F32x8 cb, F32x8 cr) {
  constexpr float kWhite = 4095;
  const F32x8 green = y - 0.5f * (cb + cr);
  const Rgb c = {green + (cr + cr), green, green + (cb + cb)};
  return EachChannel([&](int k) { return ClampNanLow(c[k], kWhite); });
}

}  // namespace zenthra
