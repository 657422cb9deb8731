// The output curve. Every value, NaN included, leads to an entry inside the table.
#pragma once

#include "convert/common/pixels.h"
#include "convert/common/variant.h"
#include "simd/shuffle.h"
#include "tables/pinned.h"

namespace zenthra {

inline constexpr int kLastCurveEntry = kCurveTableSize - 1;

ZENTHRA_INLINE I32x8 IntegerCurveLookup(F32x8 v, uint32_t shift, const uint32_t* codes) {
  // Anything larger would convert to a negative number, and so to black. A NaN still does, because
  // it is the second operand.
  constexpr float kLargestInt = Pinned(2147483520.0f, 0x4EFFFFFF);
  const I32x8 rounded = RoundToEven(Min(Splat(kLargestInt), v));
  return Gather<I32x8>(codes, Clamp(ShiftRight(rounded, shift), kLastCurveEntry));
}

template <CurveLookup kForm>
ZENTHRA_INLINE F32x8 FloatCurveLookup(F32x8 v, float indexScale, const float* values) {
  if constexpr (kForm == CurveLookup::kTruncating) {
    return Gather<F32x8>(values, Truncate(ClampNanLow(v * indexScale, kLastCurveEntry)));
  } else if constexpr (kForm == CurveLookup::kTruncatingNanHigh) {
    return Gather<F32x8>(values, Truncate(ClampNanHigh(v * indexScale, kLastCurveEntry)));
  } else {
    const F32x8 x = ClampNanLow(v * indexScale, kLastCurveEntry - 1);
    const I32x8 index = Truncate(x);
    const F32x8 low = Gather<F32x8>(values, index), high = Gather<F32x8>(values + 1, index);
    return low + (high - low) * (x - ToFloat(index));
  }
}

}  // namespace zenthra
