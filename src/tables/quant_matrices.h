// The built-in quantisation matrices of decode modes 1 to 3. A row is one vertical frequency.
#pragma once

#include <array>
#include <cstdint>

#include "tables/block_shapes.h"

namespace zenthra {

// Holds the step sizes for two planes in three block geometries, each as a flat and a weighted
// matrix, built at compile time into one table indexed by geometry, plane and kind. The geometries
// have the level 0 coefficient shapes of modes 1, 2 and 3, except that the third luma matrix is 8
// rows high instead of 6. Entries run row after row, so frequency (u, v) is at v * shape.width +
// u. `BlockShape::IndexOf` gives the transposed position of a stored coefficient and must not
// index them.
struct QuantMatrix {
  BlockShape shape;
  // The capacity is that of a 12x12 block. Smaller matrices fill only the first shape.Size()
  // entries, and the rest are zero.
  std::array<int16_t, kMaxBlockSize> entries;  // row after row
};

// A flat matrix that is zero below `rows`.
constexpr QuantMatrix FlatMatrix(BlockShape shape, int rows, int16_t value) {
  QuantMatrix matrix{shape, {}};
  // Rows are contiguous, so one run covers them: for shape {12, 8} with 6 rows, entries 0 to 71
  // get the value and 72 to 95, the last two rows, keep the zero from the initialiser.
  for (int i = 0; i < rows * shape.width; ++i) matrix.entries[i] = value;
  return matrix;
}

// clang-format off
inline constexpr QuantMatrix kWeightedLuma8x8 = {{8, 8}, {
    38, 34, 33, 46, 64, 64, 64, 64,
    38, 38, 42, 52, 64, 64, 64, 64,
    42, 40, 46, 64, 64, 64, 64, 84,
    42, 48, 62, 64, 64, 64, 84, 84,
    50, 62, 64, 64, 64, 84, 84, 84,
    64, 64, 64, 64, 84, 84, 84, 84,
    64, 64, 64, 84, 84, 84, 84, 84,
    64, 64, 84, 84, 84, 84, 84, 84,
}};

// For u = 3, v = 1 the entry is 1 * 8 + 3 = 11, which is 50; `IndexOf` would give 3 * 4 + 1 = 13,
// which is 80.
inline constexpr QuantMatrix kWeightedChroma8x4 = {{8, 4}, {
    36, 33, 36, 44, 50, 68, 80, 80,
    36, 36, 38, 50, 70, 80, 80, 80,
    38, 38, 52, 72, 80, 80, 80, 80,
    44, 54, 74, 80, 80, 80, 80, 80,
}};

// The row stride stays 12 even for the 8x8 corner that mode 2 decodes at level 1: u = 2, v = 3 is
// entry 38, not 26.
inline constexpr QuantMatrix kWeightedLuma12x12 = {{12, 12}, {
     57,  53,  50,  50,  62,  77,  96,  96,  96,  96,  96,  96,
     57,  56,  56,  59,  69,  81,  96,  96,  96,  96,  96,  96,
     59,  57,  60,  65,  77,  87,  96,  96,  96,  96, 102, 105,
     63,  60,  63,  69,  87,  96,  96,  96,  96,  96, 116, 126,
     63,  66,  74,  84,  92,  96,  96,  96, 102, 116, 122, 126,
     66,  74,  83,  93,  95,  96,  96, 102, 113, 126, 126, 126,
     75,  87,  93,  96,  96,  96,  96, 116, 126, 126, 126, 126,
     89,  93,  95,  96,  96, 102, 116, 122, 126, 126, 126, 126,
     96,  96,  96,  96, 102, 113, 126, 126, 126, 126, 126, 126,
     96,  96,  96,  96, 116, 126, 126, 126, 126, 126, 126, 126,
     96,  96, 102, 116, 122, 126, 126, 126, 126, 126, 126, 126,
     96,  96, 105, 126, 126, 126, 126, 126, 126, 126, 126, 126,
}};

inline constexpr QuantMatrix kWeightedChromaFor12x12 = {{12, 6}, {
     54,  51,  51,  54,  62,  69,  75,  92, 108, 120, 120, 120,
     54,  53,  53,  56,  66,  80,  95, 107, 116, 120, 120, 120,
     54,  54,  57,  63,  78,  93, 110, 116, 120, 120, 120, 120,
     57,  57,  63,  78,  98, 111, 120, 120, 120, 120, 120, 120,
     63,  69,  81,  99, 110, 117, 120, 120, 120, 120, 120, 120,
     66,  75,  90, 111, 117, 120, 120, 120, 120, 120, 120, 120,
}};

// Two more rows, of zeros, serve the 8x8 block that mode 3 decodes at level 1.
inline constexpr QuantMatrix kWeightedLuma12x6 = {{12, 8}, {
    40, 37, 35, 35, 43, 54, 68, 68, 68, 68, 68, 68,
    42, 41, 43, 46, 56, 63, 68, 68, 68, 68, 74, 77,
    45, 49, 55, 62, 66, 68, 68, 70, 75, 85, 87, 89,
    59, 64, 66, 68, 68, 70, 76, 84, 89, 89, 89, 89,
    68, 68, 68, 68, 80, 87, 89, 89, 89, 89, 89, 89,
    68, 68, 74, 89, 89, 89, 89, 89, 89, 89, 89, 89,
}};

// The same shape as the chroma matrix for 12x12 luma, but with entries roughly 0.7 times as large,
// so the two can't be swapped.
inline constexpr QuantMatrix kWeightedChromaFor12x6 = {{12, 6}, {
    38, 36, 36, 38, 43, 49, 53, 65, 76, 85, 85, 85,
    38, 37, 37, 39, 47, 56, 67, 75, 82, 85, 85, 85,
    38, 38, 40, 45, 55, 66, 77, 82, 85, 85, 85, 85,
    40, 40, 45, 55, 69, 78, 85, 85, 85, 85, 85, 85,
    45, 49, 57, 70, 77, 83, 85, 85, 85, 85, 85, 85,
    47, 53, 64, 78, 83, 85, 85, 85, 85, 85, 85, 85,
}};
// clang-format on

inline constexpr int kBlockGeometries = 3;

// [BlockGeometry][plane][flat or weighted]
inline constexpr QuantMatrix kBuiltinQuantMatrices[kBlockGeometries][2][2] = {
    {{FlatMatrix({8, 8}, 8, 33), kWeightedLuma8x8},
     {FlatMatrix({8, 4}, 4, 33), kWeightedChroma8x4}},
    {{FlatMatrix({12, 12}, 12, 50), kWeightedLuma12x12},
     {FlatMatrix({12, 6}, 6, 50), kWeightedChromaFor12x12}},
    {{FlatMatrix({12, 8}, 6, 35), kWeightedLuma12x6},
     {FlatMatrix({12, 6}, 6, 35), kWeightedChromaFor12x6}},
};

}  // namespace zenthra
