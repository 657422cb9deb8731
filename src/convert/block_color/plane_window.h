// Reads and linearises the samples around a group, one of each of its eight blocks at a time. Rows
// and columns count from the group's first block.
#pragma once

#include "convert/block_color/rgb_out_context.h"
#include "convert/common/source_curve.h"
#include "simd/shuffle.h"

namespace zenthra {

template <class Sample>
ZENTHRA_INLINE const Sample* SampleAt(const Sample* plane, uint32_t stride, PackedPosition origin,
                                      int row, int column) {
  return plane + static_cast<int32_t>((origin.row + row) * stride + origin.column + column);
}

// The curve values of columns `column`, `column` + 2, ... For a column above 0 the 16 samples that
// are loaded end with the last of them, so nothing to its right is read.
ZENTHRA_INLINE F32x8 CurveValues(const RgbOutContext& context, PackedPosition origin, int row,
                                 int column) {
  const auto load = [&](int from) {
    return Load<U16x16>(SampleAt(context.SamplePlane, context.SampleStride, origin, row, from));
  };
  const I32x8 samples = column > 0 ? OddWords(load(column - 1)) : EvenWords(load(column));
  return SourceCurveValue<NanKnee::kLinear>(ToFloat(samples), context.SourceCurve);
}

// The brightness to which colour is taken to be proportional. A NaN stays one.
ZENTHRA_INLINE F32x8 RatioWeight(const RgbOutContext& context, F32x8 curveValue) {
  return Max(Splat(context.DenominatorFloor), curveValue - context.BlackLevel);
}

// Colour is coded by its magnitude, on the quadratic part of the curve alone.
ZENTHRA_INLINE F32x8 SignedColorDecode(I32x8 samples, const SourceCurve& curve) {
  const F32x8 u = ToFloat(Abs(samples) << 2) + curve.Knee;
  const F32x8 magnitude = (u * curve.QuadA + curve.QuadB) * u + (curve.QuadC - curve.SignedBias);
  return magnitude * WithSignOf(As<F32x8>(samples), 0.5f);
}

// The colour of eight blocks in a row, from block `column` on.
ZENTHRA_INLINE F32x8 ColorValues(const RgbOutContext& context, const int16_t* plane,
                                 PackedPosition origin, int row, int column) {
  const int16_t* from = SampleAt(plane, context.ColorPlaneStride, origin, row, column);
  return SignedColorDecode(ExtendSignedWords(LoadHalf(from)), context.SourceCurve);
}

}  // namespace zenthra
