// The sizes of blocks in every decode mode and at every resolution level.
#pragma once

namespace zenthra {

inline constexpr int kDecodeModes = 4;
inline constexpr int kResolutionLevels = 4;

enum class Plane { kLuma, kChroma };

// Of samples: columns and rows. Of coefficients: horizontal and vertical frequencies.
struct BlockShape {
  int width;
  int height;

  constexpr int Size() const { return width * height; }
  // Coefficients are stored transposed, which lets the horizontal pass of a transform come first.
  constexpr int IndexOf(int u, int v) const { return u * height + v; }
  constexpr bool operator==(const BlockShape&) const = default;
};

inline constexpr int kMaxBlockSize = 144;

// [mode][level][plane]: the samples that one block becomes.
inline constexpr BlockShape kBlockDimensionTable[kDecodeModes][kResolutionLevels][2] = {
    {{{8, 8}, {8, 4}}, {{4, 4}, {8, 4}}, {{2, 2}, {4, 2}}, {{1, 1}, {2, 1}}},
    {{{8, 8}, {8, 4}}, {{4, 4}, {4, 2}}, {{2, 2}, {2, 1}}, {{1, 1}, {1, 1}}},
    {{{12, 12}, {12, 6}}, {{8, 8}, {8, 4}}, {{4, 4}, {4, 2}}, {{2, 2}, {2, 1}}},
    {{{12, 6}, {12, 6}}, {{8, 8}, {8, 4}}, {{4, 4}, {4, 2}}, {{2, 2}, {2, 1}}},
};

constexpr BlockShape SampleShape(int mode, int level, Plane plane) {
  return kBlockDimensionTable[mode][level][static_cast<int>(plane)];
}

// Mode 0 decodes whole blocks and shrinks them in the transform; the other modes decode only the
// low-frequency corner that the level needs.
constexpr BlockShape CoefficientShape(int mode, int level, Plane plane) {
  return SampleShape(mode, mode == 0 ? 0 : level, plane);
}

}  // namespace zenthra
