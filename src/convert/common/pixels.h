// The forms in which pixels pass from stage to stage.
//
// Every stage is exact to the bit, so the order of its operations is part of its definition: a
// formula that is equal on paper rounds differently.
#pragma once

#include <span>

#include "convert/common/band.h"
#include "simd/arithmetic.h"

namespace zenthra {

// Three channels of eight pixels: red, green and blue, once the colour transform has run.
template <class V>
using Channels = std::array<V, 3>;
using Rgb = Channels<F32x8>;

// A run is sixteen pixels of a row, in the order that widening and narrowing keep: pixels 0-3 and
// 8-11, then 4-7 and 12-15. So the low halves hold its first eight pixels, the high halves the
// rest.
inline constexpr size_t kRunPixels = 16;

// A group is two runs, side by side or one above the other.
inline constexpr size_t kGroupVectors = 4;
using PixelGroup = std::array<Rgb, kGroupVectors>;

// What one call of a row kernel converts: consecutive groups, kBatchGroups at most.
using PixelBatch = std::span<PixelGroup>;

// A value for each vector of a batch, such as what one pass leaves for the next.
template <class T>
using PerVector = std::array<T, kBatchGroups * kGroupVectors>;

// One pass over a batch: visit(pixels, number of their vector). Taking each pixel through all
// stages at once would save loads and stores, but makes chains of dependent operations too long for
// the processor to overlap.
ZENTHRA_INLINE void EachVector(PixelBatch pixels, auto visit) {
  for (size_t group = 0; group < pixels.size(); ++group) {
#pragma GCC unroll 4
    for (size_t i = 0; i < kGroupVectors; ++i) visit(pixels[group][i], group * kGroupVectors + i);
  }
}

// Runs a stage as one pass. All kernels share the one copy of it.
template <auto kStage, class... Settings>
[[gnu::noinline, gnu::flatten]] void Apply(PixelBatch pixels, const Settings&... settings) {
  // Copies cannot be changed by a store to the pixels, so they may stay in registers.
  EachVector(pixels, [=](Rgb& c, size_t) { kStage(c, settings...); });
}

// {stage(0), stage(1), stage(2)}
ZENTHRA_INLINE auto EachChannel(auto stage) { return std::array{stage(0), stage(1), stage(2)}; }

// The top of the linear range in which the colour stages work.
inline constexpr float kLinearWhite = 65535;

// A ramp's argument, limited to 0..1.
ZENTHRA_INLINE F32x8 Ramp(F32x8 v) { return ClampNanHigh(v, 1); }

}  // namespace zenthra
