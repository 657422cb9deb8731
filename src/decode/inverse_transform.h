// Turns blocks of coefficients into samples, two blocks at a time: one in each half of the vectors.
// Every block size then runs four lines to a half, and no transposition crosses the halves.
#pragma once

#include <algorithm>

#include "decode/idct_stages.h"
#include "decode/macroblock_format.h"
#include "simd/arithmetic.h"
#include "simd/shuffle.h"

namespace zenthra {

// A transform gives the shape of the coefficients that it reads and its two passes. The horizontal
// one gets the four vertical frequencies from `v` on.

template <int kMode, int kLevel, Plane kPlane>
struct SeparableIdct {
  static constexpr BlockShape kInput = CoefficientShape(kMode, kLevel, kPlane);
  static constexpr BlockShape kCoded = CoefficientShape(kMode, 0, kPlane);
  static constexpr bool kLuma = kPlane == Plane::kLuma;
  static constexpr bool kSoftened = (kLuma && kLevel > 0);
  static constexpr auto kScaleH = IdctScales<kInput.width>(kCoded.width, kSoftened);
  static constexpr auto kScaleV = IdctScales<kInput.height>(kCoded.height, kSoftened);

  ZENTHRA_INLINE static auto Horizontal(const Line<kInput.width>& x, int /*v*/) {
    return ScaledInverseDct<kWithoutBias>(x, kScaleH);
  }
  ZENTHRA_INLINE static auto Vertical(const Line<kInput.height>& x) {
    return ScaledInverseDct<Bias{kLuma}>(x, kScaleV);
  }
};

template <int kLevel>
struct Mode0LumaDct {
  static constexpr BlockShape kInput = kLevel < 3 ? BlockShape{8, 8} : BlockShape{1, 1};

  ZENTHRA_INLINE static auto Horizontal(Line<kInput.width> x, [[maybe_unused]] int v) {
    if constexpr (kLevel == 0) {
#pragma GCC unroll 8
      for (int u = 0; u < kInput.width; ++u) {
        x[u] *= LoadHalves<F32x8>(&kLumaPrescale[u][v], &kLumaPrescale[u][v]);
      }
      return InverseDct8<kWithoutBias>(x);
    }
    if constexpr (kLevel == 1) return Reduce8To4<kWithoutBias>(x);
    if constexpr (kLevel == 2) return Reduce8To2(x, kMean0Of8, kOddMeansOverSamples0To3);
    if constexpr (kLevel == 3) return Line<1>{x[0] * kMeanOfLumaBlock};
  }
  ZENTHRA_INLINE static auto Vertical(const Line<kInput.height>& x) {
    if constexpr (kLevel == 0) return InverseDct8<kWithBias>(x);
    if constexpr (kLevel == 1) return Reduce8To4<kWithBias>(x);
    if constexpr (kLevel == 2) return Reduce8To2WithBias(x);
    if constexpr (kLevel == 3) return Line<1>{x[0] + kLumaBias};
  }
};

template <int kLevel>
struct Mode0ChromaDct {
  static constexpr BlockShape kInput{8, kLevel < 3 ? 4 : 1};

  ZENTHRA_INLINE static auto Horizontal(const Line<8>& x, int /*v*/) {
    if constexpr (kLevel <= 1) return InverseDct8<kWithoutBias>(Scaled(x, kChromaPrescale));
    if constexpr (kLevel == 2) return Reduce8To4<kWithoutBias>(x);
    if constexpr (kLevel == 3) {
      return Reduce8To2(x, kMean0Of8 * kMean0Of4, kOddMeansOverHalfChromaBlock);
    }
  }
  ZENTHRA_INLINE static auto Vertical(const Line<kInput.height>& x) {
    if constexpr (kLevel <= 1) return InverseDct4(x);
    if constexpr (kLevel == 2) return Reduce4To2(x);
    if constexpr (kLevel == 3) return x;
  }
};

template <int kMode, int kLevel, Plane kPlane>
using InverseDct = std::conditional_t<
    kMode != 0, SeparableIdct<kMode, kLevel, kPlane>,
    std::conditional_t<kPlane == Plane::kLuma, Mode0LumaDct<kLevel>, Mode0ChromaDct<kLevel>>>;

// How a transform's results become samples.
struct StoreRule {
  int low;
  int high;
  float rounding;  // added away from zero before truncating; luma has it in its bias
};

constexpr StoreRule StoreRuleOf(MacroblockFormat format, Plane plane) {
  constexpr float kJustBelowHalf = Pinned(0.49999997f, 0x3EFFFFFF);
  if (plane == Plane::kLuma) return {0, 4095, 0};
  return {format.mode == 0 && format.level <= 1 ? -2047 : -2048, 2047,
          format.mode == 0 && format.level == 3 ? kJustBelowHalf : 0.5f};
}

ZENTHRA_INLINE U16x16 ToSamples(F32x8 left, F32x8 right, StoreRule rule) {
  if (rule.rounding != 0) {
    left += WithSignOf(left, rule.rounding);
    right += WithSignOf(right, rule.rounding);
  }
  const U16x16 samples = NarrowSigned(Truncate(left), Truncate(right));
  return signed16::Min(signed16::Max(samples, Splat16(rule.low)), Splat16(rule.high));
}

// Writes the samples of the two `blocks` at the two places `out`, rows `stride` samples apart.
template <MacroblockFormat kFormat, Plane kPlane>
[[gnu::noinline]] void InverseTransform(BlockPair blocks, BlockPair out, size_t stride) {
  using Dct = InverseDct<kFormat.mode, kFormat.level, kPlane>;
  constexpr BlockShape kIn = Dct::kInput;
  constexpr BlockShape kOut = SampleShape(kFormat.mode, kFormat.level, kPlane);
  constexpr int kPitch = kFormat.Shape(kPlane).height;
  constexpr int kStrips = (kOut.width + 3) / 4;
  constexpr StoreRule kRule = StoreRuleOf(kFormat, kPlane);

  // A strip is four columns of samples, by vertical frequency.
  std::array<Line<kIn.height>, kStrips> strips;
#pragma GCC unroll 3
  for (int v = 0; v < kIn.height; v += 4) {
    Line<kIn.width> line;
#pragma GCC unroll 12
    for (int u = 0; u < kIn.width; ++u) {
      const int16_t* first = blocks.first + u * kPitch + v;
      const int16_t* second = blocks.second + u * kPitch + v;
      line[u] = ToFloat(v + 4 <= kIn.height ? LoadSignedWordHalves<4>(first, second)
                                            : LoadSignedWordHalves<kIn.height % 4>(first, second));
    }
    const Line<kOut.width> columns = Dct::Horizontal(line, v);
#pragma GCC unroll 3
    for (int strip = 0; strip < kStrips; ++strip) {
      const auto column = [&](int i) { return columns[std::min(4 * strip + i, kOut.width - 1)]; };
      const Line<4> turned = Transpose(column(0), column(1), column(2), column(3));
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) {
        if (v + i < kIn.height) strips[strip][v + i] = turned[i];
      }
    }
  }

  // Two strips fill a half with samples; an odd one is left for the end.
#pragma GCC unroll 2
  for (int strip = 0; strip < kStrips; strip += 2) {
    const bool whole = strip + 1 < kStrips;
    const Line<kOut.height> left = Dct::Vertical(strips[strip]);
    const Line<kOut.height> right = whole ? Dct::Vertical(strips[strip + 1]) : left;
#pragma GCC unroll 12
    for (int y = 0; y < kOut.height; ++y) {
      const U16x16 samples = ToSamples(left[y], right[y], kRule);
      const size_t at = y * stride + 4 * strip;
      if (whole) {
        StoreHalves(out.first + at, out.second + at, samples);
      } else {
        StoreHalves<kOut.width % 8 * sizeof(int16_t)>(out.first + at, out.second + at, samples);
      }
    }
  }
}

}  // namespace zenthra
