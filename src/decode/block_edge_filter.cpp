/*
 * Smooths the horizontal edges above the 16 by 8 macroblocks of a rectangle in a 16-bit plane,
 * with one class byte per macroblock picking the weights.
 */
#include "decode/block_edge_filter.h"

#include "decode/edge_filter.h"

namespace zenthra {

void BlockEdgeFilter(uint16_t* plane, uint32_t rowBegin, uint32_t rowEnd, uint32_t colBegin,
                     uint32_t colEnd, uint32_t stride, const uint8_t* classBytes,
                     const DeblockWeightPair* weightPairs) {
  constexpr int kWidth = 16, kHeight = 8;
  if (rowBegin >= rowEnd || colBegin >= colEnd) return;

  const U16x16 pairs = LoadWeightPairs(weightPairs);
  // The filter also reads the two rows above y, so they must exist even for rowBegin.
  for (size_t y = rowBegin; y < rowEnd; y += kHeight) {
    const uint8_t* classes = classBytes + y / kHeight * (stride / kWidth);
    for (size_t x = colBegin; x < colEnd; x += kWidth) {
      FilterRowEdge<kOneByteClasses, kWidth>(plane + y * stride + x, stride, pairs,
                                             classes[x / kWidth]);
    }
  }
}

}  // namespace zenthra
