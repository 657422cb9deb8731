// Writes the substreams of one slice, code by code.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tables/scans.h"

namespace zenthra::support {

using Substreams = std::array<std::vector<uint8_t>, kSubstreams>;

// A macroblock is two luma blocks, two chroma blocks and then its field, if it has one.
class SliceWriter {
 public:
  explicit SliceWriter(int mode) : mode_(mode) {}

  void BeginBlock(Plane plane, int dcDifference);
  // Skips `run` (0 to 15) positions. A level of 0 is allowed with a run of 15 only.
  void PutAc(int run, int level);
  // Modes 1 to 3: whether a run has passed the last position, which ends the block.
  bool PastLastPosition() const;
  void EndBlock();

  // A whole block: `levels` in scan order, the DC as its difference from the previous one.
  void PutBlock(Plane plane, std::span<const int> levels);

  // Into the substream of the next code. Between blocks that is the first, where fields belong.
  void PutBits(uint32_t bits, int count);

  // Only trailing substreams are empty.
  Substreams Finish() const;

 private:
  void PutAmplitude(int value, int size);

  int mode_;
  Plane plane_ = Plane::kLuma;
  int position_ = 0;
  Substreams bytes_;
  std::array<int, kSubstreams> freeBits_{};
};

}  // namespace zenthra::support
