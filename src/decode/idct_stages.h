// The one-dimensional inverse transforms, eight lines at a time.
//
// Samples are truncated, so a difference in the last bit of a sum can change one. The order of
// every operation here is therefore part of the format, however arbitrary it looks: that includes
// where a stage adds the luma bias, which differs from output to output.
#pragma once

#include "simd/vector.h"
#include "tables/idct_factors.h"

namespace zenthra {

template <size_t kSize>
using Line = std::array<F32x8, kSize>;

enum Bias : bool { kWithoutBias, kWithBias };

template <Bias kBias>
ZENTHRA_INLINE F32x8 Biased(F32x8 v) {
  return kBias ? v + kLumaBias : v;
}

template <size_t kSize>
ZENTHRA_INLINE Line<kSize> Scaled(Line<kSize> x, const std::array<float, kSize>& factors) {
#pragma GCC unroll 12
  for (size_t k = 0; k < kSize; ++k) x[k] *= factors[k];
  return x;
}

template <Bias kBias>
ZENTHRA_INLINE Line<2> InverseDct2(const Line<2>& x) {
  return {Biased<kBias>(x[1]) + x[0], Biased<kBias>(-x[1]) + x[0]};
}

// Mode 0's form, for inputs that all have the same scale.
ZENTHRA_INLINE Line<4> InverseDct4(const Line<4>& x) {
  const F32x8 even0 = x[0] + x[2], even1 = x[0] - x[2];
  const F32x8 odd0 = kCosMinusSin * x[3] + kCosPlusSin * x[1];
  const F32x8 odd1 = kCosMinusSin * x[1] - kCosPlusSin * x[3];
  return {even0 + odd0, even1 + odd1, even1 - odd1, even0 - odd0};
}

template <Bias kBias>
ZENTHRA_INLINE Line<4> ScaledInverseDct4(const Line<4>& x) {
  const F32x8 even0 = x[0] + Biased<kBias>(x[2]), even1 = Biased<kBias>(x[0] - x[2]);
  const F32x8 odd1 = kHalfSqrt2 * (x[1] - x[3]);
  const F32x8 odd0 = (x[1] + x[3]) + odd1;
  return {even0 + odd0, even1 + odd1, even1 - odd1, even0 - odd0};
}

template <Bias kBias>
ZENTHRA_INLINE Line<6> InverseDct6(const Line<6>& x) {
  const F32x8 sum15 = x[1] + x[5], sum04 = x[0] + x[4];
  const F32x8 odd = sum15 + x[3], even = sum04 + sum04;
  const F32x8 outer = odd + even, inner = even - odd;
  const F32x8 a = 1.5f * sum15, b = 1.5f * (x[2] + x[4]);
  const F32x8 c = 1.5f * (x[4] - x[2]), d = kHalfSqrt3 * (x[1] - x[5]);
  const F32x8 y3 = outer - (a + b);
  return {Biased<kBias>(outer + (d - c)), Biased<kBias>((inner - c) + ((a - b) + d)),
          Biased<kBias>(inner + (a - b)), Biased<kBias>(y3),
          Biased<kBias>(y3 - (c + d)),    Biased<kBias>((inner - c) - d)};
}

// The factorisation of Arai, Agui and Nakajima.
template <Bias kBias>
ZENTHRA_INLINE Line<8> InverseDct8(const Line<8>& x) {
  const F32x8 sum04 = x[0] + x[4], diff04 = x[0] - x[4], sum26 = x[2] + x[6];
  const F32x8 turned26 = kSqrt2 * (x[2] - x[6]) - sum26;
  const F32x8 even0 = sum04 + sum26, even1 = diff04 + turned26;
  const F32x8 even2 = Biased<kBias>(diff04 - turned26), even3 = Biased<kBias>(sum04 - sum26);

  const F32x8 sum53 = x[5] + x[3], diff53 = x[5] - x[3], sum17 = x[1] + x[7], diff17 = x[1] - x[7];
  const F32x8 shared = kTwoCos * (diff53 + diff17);
  const F32x8 odd0 = sum17 + sum53;
  const F32x8 odd1 = shared - (odd0 + (2 * kCosPlusSin) * diff53);
  const F32x8 odd2 = kSqrt2 * (sum17 - sum53) - odd1;
  const F32x8 odd3 = shared - ((2 * kCosMinusSin) * diff17 + odd2);

  return {Biased<kBias>(odd0) + even0,
          Biased<kBias>(odd1) + even1,
          even2 + odd2,
          even3 + odd3,
          even3 - odd3,
          even2 - odd2,
          Biased<kBias>(-odd1) + even1,
          Biased<kBias>(-odd0) + even0};
}

// Expects x[4] to have been multiplied by -1.5 as well: see ScaledInverseDct.
template <Bias kBias>
ZENTHRA_INLINE Line<12> InverseDct12(const Line<12>& x) {
  // 12 = 4 x 3: frequencies that fold onto each other in a 4-point transform go together.
  const F32x8 a1 = x[1] + x[7], a2 = x[1] - x[7];
  const F32x8 b1 = x[2] + x[10], b2 = x[2] - x[10];
  const F32x8 c1 = x[5] + x[11], c2 = x[5] - x[11];
  const F32x8 d1 = x[0] + x[8], m8 = -1.5f * x[8];
  const F32x8 e1 = m8 + x[4], e2 = m8 - x[4];

  const F32x8 p1 = a1 + x[9], p2 = c1 + x[3];
  const F32x8 r3 = kHalfSqrt2 * (p2 - p1), s3 = r3 + (p1 + p2);
  const F32x8 g1 = x[6] + b1, d2 = d1 + d1;
  const F32x8 k1 = g1 + d2, k2 = d2 - g1;
  const F32x8 f1 = k1 + s3, f2 = k1 - s3;
  const F32x8 s1 = Biased<kBias>(k2) + r3, s2 = Biased<kBias>(k2 - r3);

  const F32x8 g2 = -1.5f * b1, u1 = -1.5f * a1, u2 = -1.5f * c1;
  const F32x8 h1 = g2 + e1, h2 = e1 - g2, w1 = u1 + u2, z0 = kHalfSqrt3 * (c2 - a2);
  const F32x8 h3 = h2 + z0, h4 = h2 - z0;
  const F32x8 y3 = f2 + Biased<kBias>(h1 - w1), y8 = f1 + Biased<kBias>(h1 + w1);

  const F32x8 w3 = kHalfSqrt2 * (u2 - u1), w4 = w3 + e2, w5 = e2 - w3;
  const F32x8 j0 = kHalfSqrt3 * b2, j3 = kQuarterSqrt6 * (a2 + c2), j1 = j0 + j3, j2 = j0 - j3;
  const F32x8 g3 = w4 + j1, g4 = w4 - j1, g5 = w5 + j2, g6 = w5 - j2;

  return {g3 + Biased<kBias>(f1),
          g3 + (h4 + s1),
          h4 + s2,
          y3,
          g6 + y3,
          g6 + s2,
          g4 + s1,
          g4 + y8,
          y8,
          h3 + s1,
          g5 + (h3 + s2),
          g5 + Biased<kBias>(f2)};
}

// Modes 1 to 3: the transform of any size, with its row of `IdctScales`.
template <Bias kBias, size_t kSize>
ZENTHRA_INLINE Line<kSize> ScaledInverseDct(const Line<kSize>& line,
                                            std::array<float, kSize> factors) {
  if constexpr (kSize == 12) factors[4] *= -1.5f;
  const Line<kSize> x = Scaled(line, factors);
  if constexpr (kSize == 1) return {Biased<kBias>(x[0])};
  if constexpr (kSize == 2) return InverseDct2<kBias>(x);
  if constexpr (kSize == 4) return ScaledInverseDct4<kBias>(x);
  if constexpr (kSize == 6) return InverseDct6<kBias>(x);
  if constexpr (kSize == 8) return InverseDct8<kBias>(x);
  if constexpr (kSize == 12) return InverseDct12<kBias>(x);
}

// Mode 0's reduced stages give the means of neighbouring outputs of the full transform directly.

ZENTHRA_INLINE F32x8 OddSum(const Line<8>& x, const OddMeans& m) {
  return (m[0] * x[1] + m[1] * x[3]) + (m[2] * x[5] + m[3] * x[7]);
}

template <Bias kBias>
ZENTHRA_INLINE Line<4> Reduce8To4(const Line<8>& x) {
  const F32x8 dc = Biased<kBias>(kMean0Of8 * x[0]), even = kMean2Of8 * x[2] - kMean6Of8 * x[6];
  const F32x8 odd0 = OddSum(x, kOddMeansOverSamples0To1),
              odd1 = OddSum(x, kOddMeansOverSamples2To3);
  return {(dc + even) + odd0, (dc - even) + odd1, (dc - even) - odd1, (dc + even) - odd0};
}

ZENTHRA_INLINE Line<2> Reduce8To2(const Line<8>& x, float dcMean, const OddMeans& oddMeans) {
  const F32x8 dc = dcMean * x[0], odd = OddSum(x, oddMeans);
  return {dc + odd, dc - odd};
}

// With the bias, the odd terms pair up differently.
ZENTHRA_INLINE Line<2> Reduce8To2WithBias(const Line<8>& x) {
  const OddMeans& m = kOddMeansOverSamples0To3;
  const F32x8 dc = kMean0Of8 * x[0], f = m[0] * x[1] + m[2] * x[5], g = m[1] * x[3] + m[3] * x[7];
  return {(kLumaBias + f) + (dc + g), (kLumaBias - f) + (dc - g)};
}

ZENTHRA_INLINE Line<2> Reduce4To2(const Line<4>& x) {
  const F32x8 dc = kMean0Of4 * x[0], odd1 = kMean1Of4 * x[1], odd3 = kMean3Of4 * x[3];
  return {(dc + odd1) - odd3, (dc - odd1) + odd3};
}

}  // namespace zenthra
