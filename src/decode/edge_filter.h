// Smoothing across a horizontal edge, as the slice filters and the block-edge filter both do it.
#pragma once

#include <algorithm>

#include "simd/shuffle.h"
#include "zenthra/decode.h"

namespace zenthra {

// A macroblock's class entry holds 2-bit fields, each of which picks the weight pair of one stretch
// of its edges. The numbers here are the fields' lowest bits.
struct ClassLayout {
  int entryBytes;
  std::array<int, 4> rowEdge;     // the edge above the macroblock, by quarters from the left
  std::array<int, 2> middleEdge;  // between its two blocks: upper and lower half
  std::array<int, 2> rightEdge;
};

inline constexpr ClassLayout kNoClasses{};
inline constexpr ClassLayout kOneByteClasses{1, {6, 6, 2, 2}, {4, 4}, {0, 0}};
inline constexpr ClassLayout kTwoByteClasses{2, {6, 4, 14, 12}, {2, 0}, {10, 8}};

// The four weight pairs in both halves, ready to be shuffled into lanes.
ZENTHRA_INLINE U16x16 LoadWeightPairs(const DeblockWeightPair* pairs) {
  return As<U16x16>(_mm256_broadcastq_epi64(LoadHalf<4 * sizeof(DeblockWeightPair)>(pairs)));
}

// Rewrites the rows on both sides of the edge above a macroblock kWidth wide, from column kFirst
// on. `below` is the macroblock's first sample. Sums wrap around in 16 bits.
template <ClassLayout kLayout, int kWidth, int kFirst = 0>
ZENTHRA_INLINE void FilterRowEdge(uint16_t* below, ptrdiff_t stride, U16x16 pairs, int entry) {
  constexpr int kColumns = std::min(kWidth - kFirst, 16);

  // There is no shift by lanes for words, but a multiplication can bring each field to the top.
  constexpr auto kFieldToTop = [] {
    std::array<uint16_t, 16> factors{};
    for (int i = 0; i < kColumns; ++i) {
      factors[i] = static_cast<uint16_t>(1 << (14 - kLayout.rowEdge[(kFirst + i) * 4 / kWidth]));
    }
    return factors;
  }();
  const U16x16 classes = (Splat16(entry) * Load<U16x16>(kFieldToTop.data())) >> 14;
  const U16x16 weights = ShuffleBytes(pairs, As<I8x32>(classes * 0x0202 + 0x0100));
  const U16x16 neighbor = weights & 0xFF, center = weights >> 8;

  uint16_t* const at = below + kFirst;
  const auto row = [&](ptrdiff_t y) {
    const uint16_t* from = at + y * stride;
    return kColumns == 16 ? Load<U16x16>(from) : LoadHalves<U16x16>(from, from);
  };
  const U16x16 a = row(-2), b = row(-1), p = row(0), q = row(1);
  StoreFirst<kColumns * sizeof(uint16_t)>(at - stride, (neighbor * (a + p) + center * b) >> 4);
  StoreFirst<kColumns * sizeof(uint16_t)>(at, (neighbor * (b + q) + center * p) >> 4);

  if constexpr (kFirst + kColumns < kWidth) {
    FilterRowEdge<kLayout, kWidth, kFirst + kColumns>(below, stride, pairs, entry);
  }
}

}  // namespace zenthra
