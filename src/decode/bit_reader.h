// Reading big-endian bits from the substreams of a slice.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "simd/vector.h"
#include "tables/scans.h"
#include "zenthra/decode.h"

namespace zenthra {

// Reads one substream and never a byte outside it: past the end the bits are zero, and skipping
// them leaves the reader overrun for good. Small enough to live in registers through a block.
class SliceBitReader {
 public:
  // After a refill, this many bits may be skipped before the next one...
  static constexpr int kMaxSkip = 32;
  // ...and the window still starts with this many true bits.
  static constexpr int kLookAhead = 24;

  SliceBitReader() = default;
  SliceBitReader(const uint8_t* bytes, size_t size) : next_(bytes), end_(bytes + size) { Refill(); }

  // The bits to come, the first on top.
  uint64_t Window() const { return window_; }

  bool Overrun() const { return valid_ < 0; }

  ZENTHRA_INLINE void Skip(int bits) {
    window_ <<= bits;
    valid_ -= bits;
  }

  // Topping up before every code is cheaper than a test of whether it is needed, which no branch
  // predictor can learn. The bits that spill below the valid ones are the stream's own, so the next
  // refill may OR them in again.
  ZENTHRA_INLINE void Refill() {
    if (end_ - next_ >= 8) [[likely]] {
      uint64_t word;
      std::memcpy(&word, next_, sizeof word);
      window_ |= __builtin_bswap64(word) >> valid_;
      next_ += (63 - valid_) >> 3;
      valid_ |= kMaxSkip + kLookAhead;
    } else {
      for (; valid_ <= 56 && next_ != end_; valid_ += 8) {
        window_ |= uint64_t{*next_++} << (56 - valid_);
      }
    }
  }

  // For bits that are no code word: nothing after them can be trusted.
  void Abandon() {
    next_ = end_;
    valid_ = -1;
  }

 private:
  uint64_t window_ = 0;
  int64_t valid_ = 0;  // bits of the window that lie inside the substream
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
};

// One reader for each slot that a decoder uses.
template <size_t kSlots>
using SubstreamReader = std::array<SliceBitReader, kSlots>;

// The non-empty substreams among the job's first `listed` fill the slots in order. Those that get
// no slot are not touched, so a host that decodes a reduced level need not have loaded them.
template <size_t kSlots>
SubstreamReader<kSlots> SetupSubstreamReaders(const SliceJob& job, int listed,
                                              const uint8_t* bitstream) {
  SubstreamReader<kSlots> readers;
  size_t slot = 0;
  for (int i = 0; i < listed && slot < kSlots; ++i) {
    if (job.SubstreamSizes[i] == 0) continue;
    readers[slot++] = {bitstream + job.SubstreamOffsets[i], job.SubstreamSizes[i]};
  }
  return readers;
}

}  // namespace zenthra
