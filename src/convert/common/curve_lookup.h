// The output curve. Every value, NaN included, leads to an entry inside the table.
#pragma once

#include <algorithm>

#include "convert/common/pixels.h"
#include "simd/shuffle.h"
#include "tables/pinned.h"

namespace zenthra {

inline constexpr int kLastCurveEntry = kCurveTableSize - 1;

struct IntegerCurve {
  ZENTHRA_INLINE IntegerCurve(const uint32_t* table, uint32_t curveShift)
      : codes(table), shift(curveShift) {
    // Anything larger would convert to a negative number, and so to black.
    constexpr float kLargestInt = Pinned(2147483520.0f, 0x4EFFFFFF);
    limit =
        std::min(static_cast<float>(int64_t{kLastCurveEntry} << std::min(shift, 32u)), kLargestInt);
  }

  const uint32_t* codes;
  uint32_t shift;
  float limit;  // the value from which on the index grows no more
};

ZENTHRA_INLINE Channels<I32x8> IntegerCurveLookup(const Rgb& c, const IntegerCurve& curve) {
  const auto index = EachChannel(
      [&](int k) { return ShiftRight(RoundToEven(ClampNanLow(c[k], curve.limit)), curve.shift); });
  return EachChannel([&](int k) { return Gather<I32x8>(curve.codes, index[k]); });
}

enum class CurveForm {
  kTruncating,
  kTruncatingNanHigh,  // a NaN reads the last entry, not the first
  kInterpolating,
};

template <CurveForm kForm>
ZENTHRA_INLINE void FloatCurveLookup(Rgb& c, float indexScale, const float* values) {
  constexpr bool kInterpolates = kForm == CurveForm::kInterpolating;
  constexpr int kLast = kInterpolates ? kLastCurveEntry - 1 : kLastCurveEntry;
  const Rgb x = EachChannel([&](int k) {
    return kForm == CurveForm::kTruncatingNanHigh ? ClampNanHigh(c[k] * indexScale, kLast)
                                                  : ClampNanLow(c[k] * indexScale, kLast);
  });
  const auto index = EachChannel([&](int k) { return Truncate(x[k]); });
  c = EachChannel([&](int k) {
    if (!kInterpolates) return Gather<F32x8>(values, index[k]);
    const auto [low, high] = GatherNeighbors(values, index[k]);
    return low + (high - low) * (x[k] - ToFloat(index[k]));
  });
}

}  // namespace zenthra
