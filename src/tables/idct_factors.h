// The constants of the inverse transforms. Stored pictures depend on every bit of them.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <numbers>

#include "tables/block_shapes.h"
#include "tables/pinned.h"

namespace zenthra {

// Centres luma in its 12-bit range, and makes the truncation that follows round.
inline constexpr float kLumaBias = 2048.5f;

inline constexpr float kSqrt2 = Pinned(1.4142135f, 0x3FB504F3);
inline constexpr float kHalfSqrt2 = Pinned(0.70710677f, 0x3F3504F3);
inline constexpr float kHalfSqrt3 = Pinned(0.8660254f, 0x3F5DB3D7);
inline constexpr float kQuarterSqrt6 = Pinned(0.6123724f, 0x3F1CC470);

// With c = cos(pi / 8) and s = sin(pi / 8): 2c, c + s and c - s.
inline constexpr float kTwoCos = Pinned(1.847759f, 0x3FEC835E);
inline constexpr float kCosPlusSin = Pinned(1.306563f, 0x3FA73D75);
inline constexpr float kCosMinusSin = Pinned(0.5411961f, 0x3F0A8BD4);

// Mode 0 shrinks a block by replacing each basis function with its mean over the samples that
// merge. These are the means of the odd frequencies 1, 3, 5 and 7 of the 8-point basis.
using OddMeans = std::array<float, 4>;
inline constexpr OddMeans kOddMeansOverSamples0To1 = {
    Pinned(0.45306373f, 0x3EE7F7F8), Pinned(0.15909483f, 0x3E22E9C1),
    Pinned(-0.10630376f, 0xBDD9B5C9), Pinned(-0.09011998f, 0xBDB890D3)};
inline constexpr OddMeans kOddMeansOverSamples2To3 = {
    Pinned(0.18766513f, 0x3E402B4A), Pinned(-0.38408887f, 0xBEC4A74C),
    Pinned(0.25663999f, 0x3E836651), Pinned(-0.037328918f, 0xBD18E635)};
inline constexpr OddMeans kOddMeansOverSamples0To3 = {
    Pinned(0.32036445f, 0x3EA406CF), Pinned(-0.112497024f, 0xBDE664D7),
    Pinned(0.07516811f, 0x3D99F1BD), Pinned(-0.063724451f, 0xBD8281F7)};
// The last set halved, which takes in the vertical DC of a chroma block; but the first entry is
// one unit lower than that.
inline constexpr OddMeans kOddMeansOverHalfChromaBlock = {
    Pinned(0.16018221f, 0x3E2406CE), Pinned(-0.056248512f, 0xBD6664D7),
    Pinned(0.037584055f, 0x3D19F1BD), Pinned(-0.031862225f, 0xBD0281F7)};

// The even frequencies 0, 2 and (negated) 6 over samples 0 and 1.
inline constexpr float kMean0Of8 = Pinned(0.35355338f, 0x3EB504F3);
inline constexpr float kMean2Of8 = Pinned(0.32664075f, 0x3EA73D75);
inline constexpr float kMean6Of8 = Pinned(0.13529903f, 0x3E0A8BD4);

// Frequencies 0, 1 and (negated) 3 of the 4-point basis over samples 0 and 1.
inline constexpr float kMean0Of4 = 0.5f;
inline constexpr float kMean1Of4 = Pinned(0.46193975f, 0x3EEC835E);
inline constexpr float kMean3Of4 = Pinned(0.19134171f, 0x3E43EF15);

// The DC of an 8x8 block over all of it.
inline constexpr float kMeanOfLumaBlock = 0.125f;

// The standard library's functions are not constexpr. These are good to double precision.
constexpr double CosOfPiTimes(double fraction) {
  const double x = std::numbers::pi * fraction;
  double sum = 1, term = 1;
  for (int n = 2; n <= 30; n += 2) sum += term *= -x * x / (n * (n - 1));
  return sum;
}

constexpr double SquareRoot(double x) {
  double root = 1;
  for (int i = 0; i < 20; ++i) root = (root + x / root) / 2;
  return root;
}

// What the 8-point butterfly expects frequency k to be multiplied by, up to a constant.
inline constexpr std::array<float, 8> kCosineTable = [] {
  std::array<float, 8> cosines{};
  for (int k = 0; k < 8; ++k) cosines[k] = static_cast<float>(CosOfPiTimes((k ? k : 4) / 16.0));
  return cosines;
}();

// Mode 0 scales a luma block for both passes at once: [u][v].
inline constexpr auto kLumaPrescale = [] {
  std::array<std::array<float, 8>, 8> factors{};
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) factors[u][v] = kCosineTable[u] * kCosineTable[v] / 4;
  }
  return factors;
}();
static_assert(std::bit_cast<uint32_t>(kLumaPrescale[0][0]) == 0x3DFFFFFF);
static_assert(std::bit_cast<uint32_t>(kLumaPrescale[1][1]) == 0x3E7641AE);
static_assert(std::bit_cast<uint32_t>(kLumaPrescale[7][7]) == 0x3C1BE50C);

// It scales a chroma block by horizontal frequency alone.
inline constexpr auto kChromaPrescale = [] {
  std::array<float, 8> factors = kCosineTable;
  for (float& factor : factors) factor /= 4;
  return factors;
}();

// What makes the butterfly of `size` points orthonormal.
constexpr double ButterflyFactor(int size, int k) {
  const double cosine = CosOfPiTimes(k / (2.0 * size));
  switch (size) {
    case 4: return k % 2 == 0 ? 0.5 : CosOfPiTimes((4 - k) / 8.0);
    case 8: return k == 0 ? SquareRoot(1.0 / 8) : cosine / 2;
    case 6:
    case 12: return k == 0 ? 0.5 / SquareRoot(size) : 0.5 / (SquareRoot(size / 2.0) * cosine);
    default: return SquareRoot(1.0 / size);
  }
}

// Cutting a block's spectrum off sharply would ring, so reduced luma fades its top frequencies.
constexpr double Softening(int size, int k) {
  if (size == 8 && k >= 6) return k == 6 ? 7.0 / 8 : 5.0 / 8;
  return size == 4 && k == 3 ? 3.0 / 4 : 1;
}

// Modes 1 to 3: the factors of one direction of a block that was coded with `codedSize` frequencies
// and is decoded with kSize. They keep the mean and the amplitude of the full-size block.
template <int kSize>
constexpr std::array<float, kSize> IdctScales(int codedSize, bool softened) {
  std::array<float, kSize> factors{};
  for (int k = 0; k < kSize; ++k) {
    factors[k] =
        static_cast<float>(SquareRoot(1.0 * kSize / codedSize) * ButterflyFactor(kSize, k) *
                           (softened ? Softening(kSize, k) : 1));
  }
  return factors;
}

}  // namespace zenthra
