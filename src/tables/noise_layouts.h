// Which coefficients receive noise, from which random byte, and how strongly.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "tables/block_shapes.h"

namespace zenthra {

// The lanes of `DecodeTables::NoiseAmplitude`: A is the luma amplitude, B twice that, and D the
// chroma amplitude.
inline constexpr std::string_view kNoiseAmplitudeRows[] = {
    "BBBBAAAA", "BBBBAAAA", "BBBAAAAB", "AAAAABAB", "DDDDDDDD", "",         "BBBBBBAA",
    "ABBBBBBB", "BBBBAAAA", "BBBBBBAA", "BBAABBBB", "AAAAAAAA", "BBBBAAAA", "BBBBAAAA",
    "BBBAAAAB", "AAAAABAB", "DDDDDDDD", "DDDDDDDD", "BBBBBBAA", "ABBBBBBB", "BBBBAAAA",
    "BBBBBBAA", "BBBBBBAA", "BBAABBBB", "AAAAAAAA", "AAAAAAAA"};

// The random bytes take their amplitudes from these rows in order, starting over at the end.
struct AmplitudeRows {
  int first;
  int count;
};
inline constexpr AmplitudeRows kShortChromaAmplitudes{4, 1};
inline constexpr AmplitudeRows kMode0LumaAmplitudes{12, 4};
inline constexpr AmplitudeRows kChromaAmplitudes{16, 2};
inline constexpr AmplitudeRows kLumaAmplitudes{18, 8};

inline constexpr int kNoNoise = -1;

// The noise of a macroblock's two luma blocks, or of its two chroma blocks.
struct NoiseLayout {
  static constexpr int kSide = 9;

  int steps;  // of the generator, 8 bytes each
  AmplitudeRows amplitudes;
  int secondBlock;  // how many bytes further on the second block takes its noise
  // [u][v]: the random byte of the first block's coefficient. A smaller block takes the corner.
  std::array<std::array<int8_t, kSide>, kSide> bytes;
  bool discarded = false;  // the blocks are not written at all

  constexpr int ByteAt(int block, int u, int v) const {
    if (u >= kSide || v >= kSide || bytes[u][v] == kNoNoise) return kNoNoise;
    return bytes[u][v] + block * secondBlock;
  }
};

// Fills a grid from its top-left corner; the cells that are left out get no noise.
constexpr auto NoiseGrid(std::initializer_list<std::initializer_list<int8_t>> rows) {
  decltype(NoiseLayout::bytes) grid{};
  for (auto& row : grid) row.fill(kNoNoise);
  for (int u = 0; const auto& row : rows) {
    for (int v = 0; const int8_t byte : row) grid[u][v++] = byte;
    ++u;
  }
  return grid;
}

// clang-format off
inline constexpr NoiseLayout kMode0LumaNoise = {8, kMode0LumaAmplitudes, 32, NoiseGrid({
    {kNoNoise, 31, 23, 29, 22, 30},
    {       0,  1,  2,  3,  4,  5},
    {       8,  9, 10, 11, 12, 13},
    {      16, 17, 18, 19, 20, 21},
    {      24, 25, 26, 27, 28},
    {       6, 14,  7, 15}})};

inline constexpr NoiseLayout kLumaNoise = {16, kLumaAmplitudes, 64, NoiseGrid({
    {kNoNoise,  1,  2,  3,  4,  5,  6,  7,  8},
    {      12, 13, 14, 15,  0, 17, 20, 21, 22},
    {      24, 25, 26, 27, 28, 29, 30, 31, 23},
    {      16,  9, 10, 11, 40, 41, 42, 43},
    {      32, 33, 34, 35, 36, 37, 38, 39},
    {      44, 45, 46, 47, 18, 19, 48},
    {      56, 57, 58, 59, 60, 61, 62},
    {      49, 50, 51, 52, 63},
    {      53, 54, 55}})};

inline constexpr NoiseLayout kLumaNoise2x2 = {8, kLumaAmplitudes, 12,
    NoiseGrid({{kNoNoise, 1}, {2, 3}})};

inline constexpr NoiseLayout kMode0ChromaNoise = {2, kChromaAmplitudes, 8,
    NoiseGrid({{kNoNoise, 1}, {4, 5}, {2, 3}, {6}})};

inline constexpr NoiseLayout kChromaNoise12x6 = {4, kChromaAmplitudes, 16,
    NoiseGrid({{kNoNoise, 1, 2}, {3, 4, 8}, {9, 10}, {5, 6}, {11}, {12}})};

inline constexpr NoiseLayout kChromaNoise8x4 = {4, kChromaAmplitudes, 0,
    NoiseGrid({{kNoNoise, 1, 2}, {3, 4, 5}, {8, 9}, {10, 11}, {22}, {23}})};

inline constexpr NoiseLayout kChromaNoise4x2 = {4, kShortChromaAmplitudes, 16,
    NoiseGrid({{kNoNoise, 1}, {2, 3}, {12, 13}, {14, 15}})};

inline constexpr NoiseLayout kChromaNoise2x1 = {4, kShortChromaAmplitudes, 1,
    NoiseGrid({{kNoNoise}, {1}})};
// clang-format on

inline constexpr NoiseLayout kZeroFill = {0, {}, 0, NoiseGrid({})};

// Mode 0 keeps only the luma DC at level 3, but moves the generator on all the same.
inline constexpr NoiseLayout kDiscardedLumaNoise = {4, kMode0LumaAmplitudes, 0, NoiseGrid({}),
                                                    true};

constexpr const NoiseLayout& NoiseLayoutOf(int mode, int level, Plane plane) {
  const int width = CoefficientShape(mode, level, plane).width;
  if (width == 1 || (mode == 3 && level == 0)) return kZeroFill;
  if (plane == Plane::kLuma) {
    if (mode == 0) return level == 3 ? kDiscardedLumaNoise : kMode0LumaNoise;
    return width == 2 ? kLumaNoise2x2 : kLumaNoise;
  }
  if (mode == 0) return kMode0ChromaNoise;
  switch (width) {
    case 12: return kChromaNoise12x6;
    case 8: return kChromaNoise8x4;
    case 4: return kChromaNoise4x2;
    default: return kChromaNoise2x1;
  }
}

}  // namespace zenthra
