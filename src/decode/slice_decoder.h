// The macroblock loop, and the three families of slice decoders built on it.
#pragma once

#include <algorithm>
#include <cstring>

#include "decode/block_decoder.h"
#include "decode/deblock.h"
#include "decode/noise_fill.h"
#include "decode/slice_outputs.h"

namespace zenthra {

// Reads the field that follows a macroblock. It is not tested for an overrun: the next macroblock's
// first code shows one, and after the last macroblock it is forgiven.
template <MacroblockFormat kFormat>
ZENTHRA_INLINE void ReadField(SliceBitReader& reader, const SliceJob& job, MacroblockPosition at) {
  // A field wider than kMaxSkip is cut to it, so the bits beyond are neither read nor skipped.
  const int width = std::min<int>(job.FieldWidth, SliceBitReader::kMaxSkip);
  reader.Refill();
  const uint32_t field = TopBits(reader.Window(), width);
  reader.Skip(width);

  // The field has been consumed by now, since the next macroblock's codes follow it whether or not
  // the host wants it stored.
  if (!kFormat.Deblocked() || job.MacroblockBytes == nullptr) return;
  const size_t rowStart = at.row * job.EntrySize * job.EntriesPerRow;
  // Mode 0 writes one byte per macroblock, packed from the start of the row. With EntrySize 4 and
  // EntriesPerRow 10, row 2 starts at byte 80, and column 3 goes to byte 83 here but to byte 92 in
  // the other modes.
  if constexpr (kFormat.mode == 0) {
    job.MacroblockBytes[rowStart + at.column] = static_cast<uint8_t>(field);
  } else if (width != 0) {
    // An entry longer than the four bytes of `field` keeps its remaining bytes as they were.
    std::memcpy(job.MacroblockBytes + rowStart + at.column * job.EntrySize, &field,
                std::min<size_t>(job.EntrySize, sizeof field));
  }
}

template <class Output>
ZENTHRA_INLINE bool DecodeMacroblocks(const SliceJob& job, RandomState& random,
                                      const DecodeTables& tables, const uint8_t* bitstream) {
  constexpr MacroblockFormat kFormat = Output::kFormat;
  constexpr BlockSyntax kLuma = kFormat.Syntax(Plane::kLuma);
  constexpr BlockSyntax kChroma = kFormat.Syntax(Plane::kChroma);
  // In a chroma pair both blocks have the same address, so the second one's DC goes halfway into
  // the shared shape.
  constexpr size_t kChroma2Dc = kFormat.chromaPair ? kChromaPairShape.Size() / 2 : 0;
  // One array of readers serves luma and chroma alike, so both syntaxes must agree on its length.
  static_assert(kLuma.slots == kChroma.slots);

  const int32_t* lumaFactors = tables.LumaFactorsQ16;
  const int32_t* chromaFactors =
      kFormat.chromaPair ? tables.ChromaPairFactorsQ16 : tables.ChromaFactorsQ16;
  auto readers =
      SetupSubstreamReaders<kLuma.slots>(job, kFormat.mode == 0 ? 1 : kSubstreams, bitstream);
  SliceBitReader* slots = readers.data();
  Output output;
  // Each prediction starts at zero and runs on across rows, so a macroblock cannot be decoded
  // without those before it. The two luma blocks share one chain, while each chroma plane has its
  // own.
  int32_t lumaDc = 0, chroma1Dc = 0, chroma2Dc = 0;

  for (size_t row = 0; row < job.MacroblockRows; ++row) {
    for (size_t column = 0; column < job.MacroblocksPerRow; ++column) {
      const auto [luma, chroma] = output.Blocks(job, {row, column});
      // Noise goes in before the coefficients, which it would otherwise overwrite. Both fills take
      // the same random state, so their order is part of the result.
      FillBlockNoise<kFormat, Plane::kLuma>(luma, random, tables);
      FillBlockNoise<kFormat, Plane::kChroma>(chroma, random, tables);

      lumaDc = DecodeBlock<kLuma>(luma.first, lumaFactors, slots, lumaDc, 0);
      lumaDc = DecodeBlock<kLuma>(luma.second, lumaFactors, slots, lumaDc, 0);
      chroma1Dc = DecodeBlock<kChroma>(chroma.first, chromaFactors, slots, chroma1Dc, 0);
      chroma2Dc = DecodeBlock<kChroma>(chroma.second, chromaFactors, slots, chroma2Dc, kChroma2Dc);

      // Overruns are looked for once per macroblock, after its four blocks. `Finish` is called
      // even on failure, because SampleOutput still shows such a macroblock, while the short
      // packed record leaves out its chroma.
      const bool intact = std::ranges::none_of(readers, &SliceBitReader::Overrun);
      output.Finish(job, {row, column}, intact);
      if (!intact) return false;
      ReadField<kFormat>(slots[0], job, {row, column});
    }
  }
  return true;
}

template <class Output>
[[gnu::noinline]] bool DecodeSlice(SliceJob* job, const DecodeTables* tables,
                                   const uint8_t* bitstream) {
  // Advanced in a copy: the jobs of other threads may share a cache line with this one.
  RandomState random = job->RandomState;
  // This step is taken even for an empty slice, and the state is stored back even when decoding
  // fails.
  NextRandom(random);
  const bool empty = job->MacroblockRows == 0 || job->MacroblocksPerRow == 0;
  const bool decoded = empty || DecodeMacroblocks<Output>(*job, random, *tables, bitstream);
  job->RandomState = random;
  return decoded;
}

// Only mode 0 has coefficient planes. Hosts rely on the other modes reporting success all the same.
template <int kMode, int kLevel>
bool CoefficientSliceDecoder(SliceJob* job, const DecodeTables* tables, const uint8_t* bitstream) {
  // For the other modes the test short-circuits, leaving the job and its outputs untouched.
  return kMode != 0 || DecodeSlice<CoefficientPlaneOutput<kLevel>>(job, tables, bitstream);
}

template <int kMode, int kLevel>
bool PackedSliceDecoder(SliceJob* job, const DecodeTables* tables, const uint8_t* bitstream) {
  return DecodeSlice<PackedOutput<kMode, kLevel>>(job, tables, bitstream);
}

template <int kMode, int kLevel, int kDeblockVariant>
bool SampleSliceDecoder(SliceJob* job, const DecodeTables* tables, const uint8_t* bitstream) {
  // A failed slice is left unfiltered, although the macroblocks up to the failing one have already
  // been written.
  if (!DecodeSlice<SampleOutput<kMode, kLevel>>(job, tables, bitstream)) return false;
  if constexpr (MacroblockFormat{kMode, kLevel}.Deblocked()) {
    return SliceDeblockFilter<SampleShape(kMode, kLevel, Plane::kLuma), kDeblockVariant>(*job);
  }
  return true;
}

}  // namespace zenthra
