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

// For each vector of a group.
using GamutBrackets = std::array<GamutBracket, kGroupVectors>;
inline constexpr GamutBrackets kAllFromBlue{};

struct GamutMeasure {
  F32x8 sum;
  F32x8 saturation;
};

ZENTHRA_INLINE GamutMeasure MeasureGamut(const Rgb& o, float pivot) {
  constexpr float kLeastSum = Pinned(0.0001f, 0x38D1B717);
  const Rgb d = EachChannel([&](int k) { return o[k] - pivot; });
  const F32x8 sum = Max((d[0] + d[1]) + d[2], Splat(kLeastSum));
  const F32x8 low = Min(d[0], Min(d[1], d[2])), high = Max(d[0], Max(d[1], d[2]));
  return {sum, Quotient(((sum + high) - low * 4.0f) * 0.5f, sum)};
}

ZENTHRA_INLINE F32x8 GamutWeight(const GamutMeasure& measure, const GamutBlendParams& params) {
  const F32x8 sat = measure.saturation;
  const F32x8 wanted = sat > params.SatKnee ? sat * params.SatSlope + params.SatOffset : sat;

  // wanted / sat - 1. The quotient is close to 1, so taking the 1 off before the Newton step's
  // small correction is added keeps that correction's bits.
  const F32x8 r = ReciprocalEstimate(sat), q = wanted * r;
  const F32x8 change = sat > 0.0f ? (q - 1.0f) + r * (wanted - q * sat) : F32x8{};

  return (Ramp(measure.sum * params.LumaRampSlope + params.LumaRampOffset) * -params.Strength) *
         change;
}

ZENTHRA_INLINE Rgb MoveTowardSecondary(const Rgb& p, const Rgb& o, F32x8 weight,
                                       const DiffMatrix& secondary, GamutBracket bracket) {
  const Rgb t = MatrixProduct(secondary, p);
  return EachChannel([&](int k) {
    const F32x8 s = (p[0] - p[2]) * secondary[k][0] + (p[1] - p[2]) * secondary[k][1];
    return o[k] + weight * (bracket == GamutBracket::kFromBlue ? (p[2] - o[k]) + s : t[k] - o[k]);
  });
}

// Takes the place of `DiffMatrix3x2`, as it needs the pixels from both before and after the primary
// matrix.
template <GamutBrackets kBrackets>
[[gnu::noinline, gnu::flatten]] void GamutBlend(PixelBatch pixels, DiffMatrix primary,
                                                DiffMatrix secondary, GamutBlendParams params,
                                                float pivot) {
  PerVector<Rgb> o;
  PerVector<GamutMeasure> measures;
  PerVector<F32x8> weights;
  EachVector(pixels, [&](const Rgb& p, size_t i) { o[i] = MatrixProduct(primary, p); });
  EachVector(pixels, [&](const Rgb&, size_t i) { measures[i] = MeasureGamut(o[i], pivot); });
  EachVector(pixels, [&](const Rgb&, size_t i) { weights[i] = GamutWeight(measures[i], params); });
  EachVector(pixels, [&](Rgb& p, size_t i) {
    p = MoveTowardSecondary(p, o[i], weights[i], secondary, kBrackets[i % kGroupVectors]);
  });
}

}  // namespace zenthra
