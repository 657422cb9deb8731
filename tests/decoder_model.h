// Slice decoding in plain scalar code, one bit and one sample at a time. With the library it shares
// only the block sizes, and the code words and scans that tables_test.cpp pins.
#pragma once

#include <vector>

#include "tables/block_shapes.h"
#include "zenthra/decode.h"

namespace zenthra::model {

// `output` is one of the three `kDecode...` flags.
bool DecodeSlice(uint8_t output, int level, SliceJob& job, const DecodeTables& tables,
                 const uint8_t* bitstream);

// One block's samples, row after row.
std::vector<int> InverseTransform(int mode, int level, Plane plane,
                                  const std::vector<int16_t>& block);

// The noise generator's state one step on.
RandomState NextRandomState(RandomState state);

// One column of a horizontal edge; `below` is the first sample under it.
void FilterRowEdge(uint16_t* below, ptrdiff_t stride, DeblockWeightPair weights);

}  // namespace zenthra::model
