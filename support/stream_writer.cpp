/*
 * Packs Huffman prefixes and amplitudes into the substreams of a slice, high bits first.
 * `position_` picks the substream for the next code, so each method writes its bits before it
 * moves the position. PutBlock runs the whole sequence for a block: BeginBlock, PutAc, EndBlock.
 */
#include "support/stream_writer.h"

#include <bit>
#include <cstdlib>

#include "tables/code_words.h"

namespace zenthra::support {
namespace {

int SizeOf(int value) {
  return static_cast<int>(std::bit_width(static_cast<unsigned>(std::abs(value))));
}

}  // namespace

void SliceWriter::BeginBlock(Plane plane, int dcDifference) {
  plane_ = plane;
  const int size = SizeOf(dcDifference);
  PutBits(kDcPrefixes.at(size).bits, kDcPrefixes[size].length);
  PutAmplitude(dcDifference, size);
}

void SliceWriter::PutAc(int run, int level) {
  const int size = SizeOf(level);
  const CodeWord prefix = kAcPrefixes.at(run).at(size);
  PutBits(prefix.bits, prefix.length);
  PutAmplitude(level, size);
  position_ += run + 1;
}

bool SliceWriter::PastLastPosition() const {
  // The DC is position 0, so a block that is full to its last coefficient stops at Size() - 1 and
  // still gets an end code.
  return mode_ != 0 && position_ >= CoefficientShape(mode_, 0, plane_).Size();
}

void SliceWriter::EndBlock() {
  if (!PastLastPosition()) PutBits(kAcPrefixes[0][0].bits, kAcPrefixes[0][0].length);
  position_ = 0;
}

void SliceWriter::PutBlock(Plane plane, std::span<const int> levels) {
  BeginBlock(plane, levels[0]);
  int run = 0;
  for (const int level : levels.subspan(1)) {
    if (level == 0) {
      ++run;
      continue;
    }
    // A run of 20 zeros goes out as PutAc(15, 0), which covers 16 positions, and then a run of 4
    // with the level. Zeros at the end of a block are not written.
    for (; run > kMaxRun; run -= kMaxRun + 1) PutAc(kMaxRun, 0);
    PutAc(run, level);
    run = 0;
  }
  EndBlock();
}

void SliceWriter::PutBits(uint32_t bits, int count) {
  int slot = 0;
  if (mode_ != 0) {
    const SubstreamMap map = MakeSubstreamMap(mode_, plane_);
    while (position_ >= map.at(slot)) ++slot;
  }
  int& free = freeBits_[slot];
  while (count > 0) {
    if (free == 0) {
      bytes_[slot].push_back(0);
      free = 8;
    }
    const int taken = std::min(count, free);
    count -= taken;
    free -= taken;
    bytes_[slot].back() |= static_cast<uint8_t>((bits >> count & ((1u << taken) - 1)) << free);
  }
}

void SliceWriter::PutAmplitude(int value, int size) {
  // Only the low `size` bits are written: -5 becomes -6, whose low three bits are 010, the
  // complement of 5.
  PutBits(static_cast<uint32_t>(value < 0 ? value - 1 : value), size);
}

Substreams SliceWriter::Finish() const {
  Substreams substreams = bytes_;
  // Going backwards lets one filled substream cause the one before it to be filled too.
  for (int i = kSubstreams - 2; i >= 0; --i) {
    if (substreams[i].empty() && !substreams[i + 1].empty()) substreams[i].push_back(0);
  }
  return substreams;
}

}  // namespace zenthra::support
