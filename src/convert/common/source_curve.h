// Undoes the curve with which sample values were coded.
#pragma once

#include "convert/common/pixels.h"
#include "zenthra/convert.h"

namespace zenthra {

// Which part of the curve every value takes when `Knee` is NaN. The two picture kinds differ.
enum class NanKnee { kQuadratic, kLinear };

template <NanKnee kNanKnee>
ZENTHRA_INLINE F32x8 SourceCurveValue(F32x8 v, const SourceCurve& curve) {
  const F32x8 linear = v * curve.LinearSlope + curve.LinearOffset;
  const F32x8 quadratic = (v * curve.QuadA + curve.QuadB) * v + curve.QuadC;
  if constexpr (kNanKnee == NanKnee::kQuadratic) return v < curve.Knee ? linear : quadratic;
  return v >= curve.Knee ? quadratic : linear;
}

// Luma-chroma pictures take the curve after the colour transform.
ZENTHRA_INLINE void SourceCurveStage(Rgb& c, const SourceCurve& curve) {
  c = EachChannel([&](int k) { return SourceCurveValue<NanKnee::kQuadratic>(c[k], curve); });
}

}  // namespace zenthra
