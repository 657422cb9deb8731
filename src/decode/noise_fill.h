// Fills blocks with noise and zeros before their coded coefficients are written over them, so that
// frequencies which quantisation has wiped out keep some texture.
#pragma once

#include <algorithm>
#include <bit>

#include "decode/macroblock_format.h"
#include "simd/arithmetic.h"
#include "simd/shuffle.h"
#include "tables/noise_layouts.h"
#include "zenthra/decode.h"

namespace zenthra {

// One step of xoroshiro128+.
ZENTHRA_INLINE uint64_t NextRandom(RandomState& state) {
  const uint64_t output = state.s0 + state.s1;
  const uint64_t mixed = state.s0 ^ state.s1;
  state = {std::rotl(state.s0, 55) ^ mixed ^ (mixed << 14), std::rotl(mixed, 36)};
  return output;
}

// Folds six bits of each byte onto 0..26, which favours small values; the top bit is the sign.
ZENTHRA_INLINE I8x32 NoiseValues(I8x32 random) {
  I8x32 x = random & 63;
  x -= (x > 57) & 57;
  x -= (x > 45) & 45;
  x -= (x > 26) & 27;
  return TimesSignOf(random, x);
}

// The noise of one layout, in the order of its random bytes: each half holds one generator step.
inline constexpr int kMaxNoiseSteps = 16;
using NoiseDraw = std::array<U16x16, kMaxNoiseSteps / 2>;

ZENTHRA_INLINE NoiseDraw DrawNoise(const NoiseLayout& layout, Plane plane, RandomState& state,
                                   const DecodeTables& tables) {
  const auto amplitudes = [&](int step) {
    return tables.NoiseAmplitude[layout.amplitudes.first + step % layout.amplitudes.count];
  };
  const auto scale = [&](__m128i values, int step) {
    return signed16::MultiplyQ15(ExtendSignedBytes(values) << (plane == Plane::kLuma ? 5 : 4),
                                 LoadHalves<U16x16>(amplitudes(step), amplitudes(step + 1)));
  };
  const auto output = [&](int step) { return step < layout.steps ? NextRandom(state) : 0; };

  NoiseDraw draw{};
#pragma GCC unroll 4
  for (int step = 0; step < layout.steps; step += 4) {
    const U64x4 random{output(step), output(step + 1), output(step + 2), output(step + 3)};
    const I8x32 values = NoiseValues(As<I8x32>(random));
    draw[step / 2] = scale(LowHalf(values), step);
    draw[step / 2 + 1] = scale(HighHalf(values), step + 2);
  }
  return draw;
}

// The shuffle that takes the noise of one generator step to its places among the 16 coefficients
// from index `first` on.
constexpr ByteOrder NoiseShuffle(MacroblockFormat format, Plane plane, int block, int first,
                                 int step) {
  const NoiseLayout& layout = NoiseLayoutOf(format.mode, format.level, plane);
  const BlockShape shape = CoefficientShape(format.mode, format.level, plane);
  const int blocks = format.IsPaired(plane) ? 2 : 1;

  ByteOrder order = kAllZeroBytes;
  for (int lane = 0; lane < 16 && first + lane < blocks * shape.Size(); ++lane) {
    const int row = (first + lane) / shape.height, v = (first + lane) % shape.height;
    const int byte = layout.ByteAt(block + row % blocks, row / blocks, v);
    if (byte == kNoNoise || byte / 8 != step) continue;
    for (const int i : {0, 1}) order[2 * lane + i] = static_cast<int8_t>(2 * (byte % 8) + i);
  }
  return order;
}

// Those 16 coefficients, from step kStep and the steps after it.
template <MacroblockFormat kFormat, Plane kPlane, int kBlock, int kFirst, int kStep = 0>
ZENTHRA_INLINE U16x16 PlaceNoise(const NoiseDraw& draw) {
  U16x16 noise{};
  if constexpr (kStep < NoiseLayoutOf(kFormat.mode, kFormat.level, kPlane).steps) {
    noise = PlaceNoise<kFormat, kPlane, kBlock, kFirst, kStep + 1>(draw);
    static constexpr ByteOrder kOrder = NoiseShuffle(kFormat, kPlane, kBlock, kFirst, kStep);
    if constexpr (kOrder != kAllZeroBytes) {
      const U16x16 steps = draw[kStep / 2];
      noise |=
          ShuffleBytes(kStep % 2 == 0 ? LowHalves(steps, steps) : HighHalves(steps, steps), kOrder);
    }
  }
  return noise;
}

// Writes block kBlock of the two from coefficient kFirst to its end.
template <MacroblockFormat kFormat, Plane kPlane, int kBlock, int kFirst = 0>
ZENTHRA_INLINE void StoreNoise(int16_t* block, const NoiseDraw& draw) {
  constexpr int kLeft = kFormat.Shape(kPlane).Size() - kFirst;
  StoreFirst<std::min(kLeft, 16) * sizeof(int16_t)>(
      block + kFirst, PlaceNoise<kFormat, kPlane, kBlock, kFirst>(draw));
  if constexpr (kLeft > 16) StoreNoise<kFormat, kPlane, kBlock, kFirst + 16>(block, draw);
}

template <MacroblockFormat kFormat, Plane kPlane>
ZENTHRA_INLINE void FillBlockNoise(BlockPair blocks, RandomState& state,
                                   const DecodeTables& tables) {
  constexpr const NoiseLayout& kLayout = NoiseLayoutOf(kFormat.mode, kFormat.level, kPlane);
  const NoiseDraw draw = DrawNoise(kLayout, kPlane, state, tables);
  if constexpr (!kLayout.discarded) {
    StoreNoise<kFormat, kPlane, 0>(blocks.first, draw);
    if constexpr (!kFormat.IsPaired(kPlane)) StoreNoise<kFormat, kPlane, 1>(blocks.second, draw);
  }
}

}  // namespace zenthra
