// From brightness and two opponent components to red, green and blue.
#pragma once

#include "convert/block_color/front_ends.h"
#include "tables/pinned.h"

namespace zenthra {

ZENTHRA_INLINE void OpponentToRgb(Components& pixels) {
  constexpr float kTwoThirds = Pinned(2.0f / 3, 0x3F2AAAAB);
  constexpr float kFourThirds = Pinned(4.0f / 3, 0x3FAAAAAB);
  const auto [a, b, c] = pixels;
  const F32x8 t = a - b * kTwoThirds, u = c * kTwoThirds;
  const Rgb rgb = {t + c * kFourThirds, t - u, (a + b * kFourThirds) - u};
  pixels = EachChannel([&](int k) { return ClampNanHigh(rgb[k], kLinearWhite); });
}

}  // namespace zenthra
