// Entropy decoding and dequantisation of one block.
#pragma once

#include <cstdint>
#include <limits>

#include "decode/bit_reader.h"
#include "decode/macroblock_format.h"
#include "tables/code_tables.h"

namespace zenthra {

// What a block that overran returns in place of its DC. A sound stream can reach this value too, so
// it is the readers that tell whether a macroblock failed.
inline constexpr int32_t kOverrunSentinel = std::numeric_limits<int32_t>::max();

// Rounds halves up. All of it wraps around, as encoders expect.
ZENTHRA_INLINE int16_t Dequantize(int32_t level, int32_t factorQ16) {
  return static_cast<int16_t>(
      (static_cast<uint32_t>(level) * static_cast<uint32_t>(factorQ16) + 0x8000) >> 16);
}

// Adds the next DC difference to `dc`. Only the prefix can fail here: the AC code that always
// follows catches amplitude bits that lie past the end.
ZENTHRA_INLINE bool ReadDc(SliceBitReader& reader, int32_t& dc) {
  const Prefix prefix = kDcCodeTable.Find(reader.Window());
  reader.Refill();
  if (prefix.length == 0) [[unlikely]]
    reader.Abandon();
  reader.Skip(prefix.length);
  if (reader.Overrun()) [[unlikely]]
    return false;
  dc = static_cast<int32_t>(int64_t{dc} + AmplitudeAt(reader.Window(), prefix.size));
  reader.Skip(prefix.size);
  return true;
}

// A code that overruns, or is none, reads as the end of the block.
ZENTHRA_INLINE AcCode ReadAcCode(SliceBitReader& reader) {
  // Each look-up waits for the one before it, and that chain sets the decoder's speed. Looking up
  // before the refill keeps the refill out of the chain.
  static_assert(kShortAcCodeBits <= SliceBitReader::kLookAhead);
  AcCode code = kShortAcCodes[reader.Window() >> (64 - kShortAcCodeBits)];
  reader.Refill();
  if (code.Length() == 0) [[unlikely]] {
    code = ResolveAcCode(reader.Window());
    if (code.Length() == 0) reader.Abandon();
  }
  reader.Skip(code.Length());
  if (reader.Overrun()) [[unlikely]]
    return {0, kEndOfBlock, 0};
  return code;
}

template <BlockSyntax kSyntax>
ZENTHRA_INLINE void StoreCoefficient(int16_t* block, const int32_t* factors, size_t position,
                                     int level) {
  if (kSyntax.keep == Keep::kNone || level == 0) return;
  const size_t index = kSyntax.scan[position];
  if constexpr (kSyntax.keep == Keep::kOddHorizontal) {
    constexpr size_t kHeight = kSyntax.shape.height;
    if (index != 0 && index % (2 * kHeight) != kHeight) return;
  }
  block[index] = Dequantize(level, factors[index]);
}

// Reads the AC codes of slot kSlot and of the slots after it. One loop for each frequency band lets
// that band's reader stay in registers.
template <BlockSyntax kSyntax, int kSlot = 0>
ZENTHRA_INLINE bool ReadAcBands(int16_t* block, const int32_t* factors, SliceBitReader* slots,
                                size_t position) {
  constexpr size_t kSize = kSyntax.shape.Size();
  constexpr size_t kEnd = kSyntax.bandEnds[kSlot];
  SliceBitReader reader = slots[kSlot];
  while (kSyntax.wraps || position < kEnd) {
    const AcCode code = ReadAcCode(reader);
    position += code.Step();
    if (kSyntax.wraps ? code.Step() == kEndOfBlock : position >= std::max(kSize, kEnd)) {
      slots[kSlot] = reader;
      return !reader.Overrun();
    }
    if constexpr (kSyntax.wraps) position %= kSize;
    StoreCoefficient<kSyntax>(block, factors, position, code.Level());
  }
  slots[kSlot] = reader;
  if constexpr (kSlot + 1 < kSyntax.slots) {
    return ReadAcBands<kSyntax, kSlot + 1>(block, factors, slots, position);
  }
  return true;
}

// Writes the DC and the non-zero AC coefficients over what `block` holds, and returns the DC level,
// which predicts the next one. `dcPosition` is 0 but for the second block of a `ChromaPairBlock`.
template <BlockSyntax kSyntax>
[[gnu::noinline]] int32_t DecodeBlock(int16_t* block, const int32_t* factors, SliceBitReader* slots,
                                      int32_t predictor, size_t dcPosition) {
  int32_t dc = predictor;
  if (!ReadDc(slots[0], dc)) return kOverrunSentinel;
  const size_t index = kSyntax.scan[dcPosition];
  block[index] = Dequantize(dc, factors[index]);
  return ReadAcBands<kSyntax>(block, factors, slots, dcPosition) ? dc : kOverrunSentinel;
}

}  // namespace zenthra
