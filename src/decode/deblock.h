// The filters that smooth a slice's luma across its block edges once it is decoded. They stay
// inside the slice, so that slices remain independent.
#pragma once

#include <cstring>

#include "decode/edge_filter.h"
#include "tables/block_shapes.h"

namespace zenthra {

inline constexpr int kDeblockVariants = 3;
inline constexpr ClassLayout kClassLayouts[kDeblockVariants] = {kNoClasses, kOneByteClasses,
                                                                kTwoByteClasses};

// Variant 0 has no classes: every stretch is of class 0.
inline constexpr DeblockWeightPair kFixedWeightPairs[4] = {{4, 8}};

// Rewrites the columns on both sides of the vertical edge to the left of `right`. Unlike the row
// edges, in signed 32-bit arithmetic.
template <int kRows>
ZENTHRA_INLINE void FilterColumnEdge(uint16_t* right, ptrdiff_t stride, DeblockWeightPair weights) {
  for (int y = 0; y < kRows; ++y, right += stride) {
    const auto sample = [&](int x) -> int { return static_cast<int16_t>(right[x]); };
    const int a = sample(-2), b = sample(-1), p = sample(0), q = sample(1);
    right[-1] = static_cast<uint16_t>((weights.Neighbor * (a + p) + weights.Center * b) / 16);
    right[0] = static_cast<uint16_t>((weights.Neighbor * (b + q) + weights.Center * p) / 16);
  }
}

// Returns false, and filters nothing, if the job lacks the classes that the variant needs.
template <BlockShape kBlock, int kVariant>
bool SliceDeblockFilter(const SliceJob& job) {
  constexpr ClassLayout kLayout = kClassLayouts[kVariant];
  constexpr bool kAdaptive = kLayout.entryBytes != 0;
  constexpr int kWidth = 2 * kBlock.width, kHalfHeight = kBlock.height / 2;

  const ptrdiff_t rows = job.MacroblockRows, columns = job.MacroblocksPerRow;
  if (rows < 2 || columns == 0) return true;
  if (kAdaptive && job.MacroblockBytes == nullptr) return false;

  const DeblockWeightPair* pairs = kAdaptive ? job.Header->DeblockWeightPairs : kFixedWeightPairs;
  const U16x16 pairVector = LoadWeightPairs(pairs);
  const ptrdiff_t stride = job.LumaRowStride;
  const auto origin = [&](ptrdiff_t row, ptrdiff_t column) {
    return static_cast<uint16_t*>(job.LumaOut) + row * kBlock.height * stride + column * kWidth;
  };
  const auto entryAt = [&](ptrdiff_t row, ptrdiff_t column) {
    uint16_t entry = 0;
    if constexpr (kAdaptive) {
      const ptrdiff_t index = row * job.EntriesPerRow + column;
      std::memcpy(&entry, job.MacroblockBytes + index * kLayout.entryBytes, kLayout.entryBytes);
    }
    return entry;
  };

  for (ptrdiff_t row = 1; row < rows; ++row) {
    for (ptrdiff_t column = 0; column < columns; ++column) {
      FilterRowEdge<kLayout, kWidth>(origin(row, column), stride, pairVector, entryAt(row, column));
    }

    // The macroblock row above now has both of its row edges done, and is still in the cache. The
    // first and last row, and the last macroblock of each, keep their column edges as they are.
    if (row == 1) continue;
    for (ptrdiff_t column = 0; column < columns - 1; ++column) {
      const int entry = entryAt(row - 1, column);
      for (const int half : {0, 1}) {
        uint16_t* left = origin(row - 1, column) + half * kHalfHeight * stride;
        FilterColumnEdge<kHalfHeight>(left + kBlock.width, stride,
                                      pairs[entry >> kLayout.middleEdge[half] & 3]);
        FilterColumnEdge<kHalfHeight>(left + kWidth, stride,
                                      pairs[entry >> kLayout.rightEdge[half] & 3]);
      }
    }
  }
  return true;
}

}  // namespace zenthra
