// The forms in which pixels pass from stage to stage.
//
// Every stage is exact to the bit, so the order of its operations is part of its definition: a
// formula that is equal on paper rounds differently.
#pragma once

#include "simd/arithmetic.h"

namespace zenthra {

// Three channels of eight pixels: red, green and blue, once the colour transform has run.
template <class V>
using Channels = std::array<V, 3>;
using Rgb = Channels<F32x8>;

// Sixteen pixels of a row, in the order that widening and narrowing keep: pixels 0-3 and 8-11, then
// 4-7 and 12-15. So the low halves hold the first eight pixels and the high halves the others.
template <class V>
using Run = std::array<Channels<V>, 2>;
inline constexpr int kRunPixels = 16;

// What one call of a row kernel converts: two runs, side by side or one above the other.
using PixelGroup = std::array<Run<F32x8>, 2>;

// {stage(0), stage(1), stage(2)}
ZENTHRA_INLINE auto EachChannel(auto stage) { return std::array{stage(0), stage(1), stage(2)}; }

// The top of the linear range in which the colour stages work.
inline constexpr float kLinearWhite = 65535;

// A ramp's argument, limited to 0..1.
ZENTHRA_INLINE F32x8 Ramp(F32x8 v) { return ClampNanHigh(v, 1); }

}  // namespace zenthra
