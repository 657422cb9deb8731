// Moves saturated pixels from the primary matrix's result toward the secondary matrix's.
#pragma once

#include "convert/common/diff_matrix.h"
#include "tables/pinned.h"

namespace zenthra {

// The way from the primary result O to the secondary result T = p2 + S. The two forms round
// differently, and pictures depend on which one each pixel gets.
enum class GamutBracket {
  kFromBlue,    // (p2 - O) + S
  kFromMatrix,  // T - O
};

ZENTHRA_INLINE F32x8 GamutWeight(const Rgb& o, const GamutBlendParams& params, float pivot) {
  constexpr float kLeastSum = Pinned(0.0001f, 0x38D1B717);
  const Rgb d = EachChannel([&](int k) { return o[k] - pivot; });
  const F32x8 sum = Max((d[0] + d[1]) + d[2], Splat(kLeastSum));
  const F32x8 low = Min(d[0], Min(d[1], d[2])), high = Max(d[0], Max(d[1], d[2]));
  const F32x8 sat = Quotient(((sum + high) - low * 4.0f) * 0.5f, sum);
  const F32x8 wanted = sat > params.SatKnee ? sat * params.SatSlope + params.SatOffset : sat;

  // wanted / sat - 1. The quotient is close to 1, so taking the 1 off before the Newton step's
  // small correction is added keeps that correction's bits.
  const F32x8 r = ReciprocalEstimate(sat), q = wanted * r;
  const F32x8 change = sat > 0.0f ? (q - 1.0f) + r * (wanted - q * sat) : F32x8{};

  return (Ramp(sum * params.LumaRampSlope + params.LumaRampOffset) * -params.Strength) * change;
}

// `o` is the primary matrix's result for `p`.
template <GamutBracket kBracket>
ZENTHRA_INLINE Rgb GamutBlend(const Rgb& p, const Rgb& o, const DiffMatrix& secondary,
                              const GamutBlendParams& params, float pivot) {
  const F32x8 weight = GamutWeight(o, params, pivot);
  return EachChannel([&](int k) {
    if constexpr (kBracket == GamutBracket::kFromBlue) {
      const F32x8 s = (p[0] - p[2]) * secondary[k][0] + (p[1] - p[2]) * secondary[k][1];
      return o[k] + weight * ((p[2] - o[k]) + s);
    } else {
      return o[k] + weight * (DiffMatrix3x2(p, secondary)[k] - o[k]);
    }
  });
}

}  // namespace zenthra
