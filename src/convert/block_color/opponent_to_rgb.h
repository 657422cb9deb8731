// From brightness and two opponent components to red, green and blue.
#pragma once

#include "convert/block_color/front_ends.h"
#include "tables/pinned.h"

namespace zenthra {

ZENTHRA_INLINE Rgb OpponentToRgb(const Components& v) {
  constexpr float kTwoThirds = Pinned(2.0f / 3, 0x3F2AAAAB),
                  kFourThirds = Pinned(4.0f / 3, 0x3FAAAAAB);
  const F32x8 t = v.a - v.b * kTwoThirds, u = v.c * kTwoThirds;
  const Rgb c = {t + v.c * kFourThirds, t - u, (v.a + v.b * kFourThirds) - u};
  return EachChannel([&](int k) { return ClampNanHigh(c[k], kLinearWhite); });
}

}  // namespace zenthra
