// Lane-wise arithmetic that has no operator.
#pragma once

#include "simd/vector.h"

namespace zenthra {

// a < b ? a : b and a > b ? a : b. So a NaN in either operand gives the second, and the order of
// the operands is part of every formula that uses them.
ZENTHRA_INLINE F32x8 Min(F32x8 a, F32x8 b) { return _mm256_min_ps(a, b); }
ZENTHRA_INLINE F32x8 Max(F32x8 a, F32x8 b) { return _mm256_max_ps(a, b); }

ZENTHRA_INLINE F32x8 ClampNanHigh(F32x8 v, float high) { return Max(Min(v, Splat(high)), F32x8{}); }
ZENTHRA_INLINE F32x8 ClampNanLow(F32x8 v, float high) { return Min(Max(v, F32x8{}), Splat(high)); }

// `magnitude`, which is not negative, with the sign of `v`.
ZENTHRA_INLINE F32x8 WithSignOf(F32x8 v, float magnitude) {
  return _mm256_or_ps(_mm256_and_ps(v, Splat(-0.0f)), Splat(magnitude));
}

// The processor's estimate of 1 / v, good to about 12 bits.
ZENTHRA_INLINE F32x8 ReciprocalEstimate(F32x8 v) { return _mm256_rcp_ps(v); }

// a / b by the estimate and one Newton step.
ZENTHRA_INLINE F32x8 Quotient(F32x8 a, F32x8 b) {
  const F32x8 r = ReciprocalEstimate(b);
  const F32x8 q = a * r;
  return q + r * (a - q * b);
}

// Both conversions to integers give INT32_MIN for NaN and for values out of range.
ZENTHRA_INLINE I32x8 Truncate(F32x8 v) { return As<I32x8>(_mm256_cvttps_epi32(v)); }
ZENTHRA_INLINE I32x8 RoundToEven(F32x8 v) { return As<I32x8>(_mm256_cvtps_epi32(v)); }
ZENTHRA_INLINE F32x8 ToFloat(I32x8 v) { return _mm256_cvtepi32_ps(Raw(v)); }

ZENTHRA_INLINE I32x8 Abs(I32x8 v) { return As<I32x8>(_mm256_abs_epi32(Raw(v))); }

// Unlike >>, takes any count: from 32 on, only the sign is left.
ZENTHRA_INLINE I32x8 ShiftRight(I32x8 v, uint32_t count) {
  return As<I32x8>(_mm256_srav_epi32(Raw(v), Raw(Splat(static_cast<int32_t>(count)))));
}

// -v where `sign` is negative, zero where it is zero.
ZENTHRA_INLINE I8x32 TimesSignOf(I8x32 sign, I8x32 v) {
  return As<I8x32>(_mm256_sign_epi8(Raw(v), Raw(sign)));
}

// Operations that read 16-bit lanes as signed.
namespace signed16 {

ZENTHRA_INLINE U16x16 Min(U16x16 a, U16x16 b) {
  return As<U16x16>(_mm256_min_epi16(Raw(a), Raw(b)));
}
ZENTHRA_INLINE U16x16 Max(U16x16 a, U16x16 b) {
  return As<U16x16>(_mm256_max_epi16(Raw(a), Raw(b)));
}
ZENTHRA_INLINE U16x16 Abs(U16x16 v) { return As<U16x16>(_mm256_abs_epi16(Raw(v))); }
ZENTHRA_INLINE U16x16 ShiftRight(U16x16 v, int count) {
  return As<U16x16>(_mm256_srai_epi16(Raw(v), count));
}
ZENTHRA_INLINE U16x16 AddSaturated(U16x16 a, U16x16 b) {
  return As<U16x16>(_mm256_adds_epi16(Raw(a), Raw(b)));
}
ZENTHRA_INLINE U16x16 SubtractSaturated(U16x16 a, U16x16 b) {
  return As<U16x16>(_mm256_subs_epi16(Raw(a), Raw(b)));
}
// (a * b) >> 16
ZENTHRA_INLINE U16x16 MultiplyHigh(U16x16 a, U16x16 b) {
  return As<U16x16>(_mm256_mulhi_epi16(Raw(a), Raw(b)));
}
// (a * b + 16384) >> 15
ZENTHRA_INLINE U16x16 MultiplyQ15(U16x16 a, U16x16 b) {
  return As<U16x16>(_mm256_mulhrs_epi16(Raw(a), Raw(b)));
}

}  // namespace signed16
}  // namespace zenthra
