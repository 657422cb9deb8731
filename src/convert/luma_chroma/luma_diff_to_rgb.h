// From luma and colour differences to 12-bit red, green and blue.
#pragma once

#include "convert/common/pixels.h"
#include "simd/shuffle.h"

namespace zenthra {

// With 16-bit inputs every step is exact, so here the order is free.
ZENTHRA_INLINE Rgb LumaDiffToRgb(F32x8 y, F32x8 cb, F32x8 cr) {
  constexpr float kWhite = 4095;
  const F32x8 green = y - 0.5f * (cb + cr);
  const Rgb c = {green + (cr + cr), green, green + (cb + cb)};
  return EachChannel([&](int k) { return ClampNanLow(c[k], kWhite); });
}

// Fills the batch from consecutive samples of the three planes.
[[gnu::noinline]] inline void LumaDiffToRgb(PixelBatch pixels, const uint16_t* luma,
                                            const int16_t* cb, const int16_t* cr) {
  for (size_t at = 0; PixelGroup & group : pixels) {
    for (size_t i = 0; i < kGroupVectors; i += 2, at += kRunPixels) {
      const auto y = WidenUnsigned(Load<U16x16>(luma + at));
      const auto b = WidenSigned(Load<U16x16>(cb + at)), r = WidenSigned(Load<U16x16>(cr + at));
      group[i] = LumaDiffToRgb(ToFloat(y[0]), ToFloat(b[0]), ToFloat(r[0]));
      group[i + 1] = LumaDiffToRgb(ToFloat(y[1]), ToFloat(b[1]), ToFloat(r[1]));
    }
  }
}

}  // namespace zenthra
