#pragma once

#include "zenthra/decode.h"

namespace zenthra {

// See `BlockEdgeFilterFn`.
void BlockEdgeFilter(uint16_t* plane, uint32_t rowBegin, uint32_t rowEnd, uint32_t colBegin,
                     uint32_t colEnd, uint32_t stride, const uint8_t* classBytes,
                     const DeblockWeightPair* weightPairs);

}  // namespace zenthra
