// Selection, table preparation and every slice decoder, on any header and any bitstream.
#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/host_contract.h"

namespace zenthra {
namespace {

// T follows from the field, so the field's own width sets how much input is used. Once the input
// has run out, the field gets the lowest value of T.
template <class T>
void Consume(FuzzedDataProvider& input, T& value) {
  value = input.ConsumeIntegral<T>();
}

void ConsumeHeader(FuzzedDataProvider& input, PictureHeader& header) {
  Consume(input, header.DecodeMode);
  Consume(input, header.FormatBits);
  Consume(input, header.QualityIndex);
  Consume(input, header.MatrixFlags);
  for (uint16_t* field :
       {&header.LumaNoiseLevel, &header.ChromaNoiseLevel, &header.LumaDcCap, &header.ChromaDcCap}) {
    Consume(input, *field);
  }
  for (DeblockWeightPair& pair : header.DeblockWeightPairs) {
    Consume(input, pair.Neighbor);
    Consume(input, pair.Center);
  }
  // One drawn value fills the whole matrix, which leaves more of the input for the bitstream.
  std::ranges::fill(header.CustomLumaMatrix, input.ConsumeIntegral<int16_t>());
  std::ranges::fill(header.CustomChromaMatrix, input.ConsumeIntegral<int16_t>());
}

// Splits the rest of the input into substreams, each with poisoned bytes on both sides.
std::vector<uint8_t> ConsumeSubstreams(FuzzedDataProvider& input, SliceJob& job) {
  constexpr size_t kGap = 32;
  // The last share is the full 255/255, so the fourth substream takes whatever the first three
  // leave.
  uint8_t shares[4] = {0, 0, 0, UINT8_MAX};
  for (int i = 0; i < 3; ++i) Consume(input, shares[i]);

  // Each substream starts at most 64 bytes after the previous end, so four need up to 8 gaps
  // beyond their data. The ninth keeps poisoned bytes behind the last.
  std::vector<uint8_t> bitstream(input.remaining_bytes() + 9 * kGap);
  ASAN_POISON_MEMORY_REGION(bitstream.data(), bitstream.size());
  for (size_t i = 0, end = 0; i < 4; ++i) {
    // Rounds down to a multiple of 32 and adds two gaps, so 33 to 64 bytes lie between: an end of
    // 70 gives offset 128. The size is a fraction of what remains now: share 128 of 100 bytes is
    // 50.
    const size_t offset = (end / kGap + 2) * kGap,
                 size = input.remaining_bytes() * shares[i] / UINT8_MAX;
    ASAN_UNPOISON_MEMORY_REGION(&bitstream[offset], size);
    end = offset + input.ConsumeData(&bitstream[offset], size);
    job.SubstreamOffsets[i] = static_cast<uint32_t>(offset);
    job.SubstreamSizes[i] = static_cast<uint32_t>(size);
  }
  // Returning the vector keeps its allocation, so the poisoning and the job's offsets still hold
  // for the caller.
  return bitstream;
}

void Fuzz(FuzzedDataProvider input) {
  const auto header = std::make_unique<PictureHeader>();
  const auto settings = std::make_unique<DecodeSettings>();
  const auto tables = std::make_unique<DecodeTables>();
  const auto flags = input.ConsumeIntegral<uint8_t>();
  const int level = input.ConsumeIntegral<int8_t>();
  ConsumeHeader(input, *header);
  Consume(input, settings->NoiseFillOn);

  // Runs before the selection, so headers for which no decoder exists still exercise the table
  // preparation. Both calls get the same level and header.
  GetZenthra()->PrepareDecodeTables(tables.get(), level, header.get(), settings.get(), 0, 0);
  const SliceDecodeFn decode = GetZenthra()->GetSliceDecoder(flags, level, header.get());
  if (decode == nullptr) return;

  const int mode = header->DecodeMode;
  const auto job = std::make_unique<SliceJob>();
  job->Header = header.get();
  // Zero is in the range, so empty slices are tried as well.
  job->MacroblocksPerRow = input.ConsumeIntegralInRange<uint16_t>(0, 5);
  job->MacroblockRows = input.ConsumeIntegralInRange<uint16_t>(0, 5);
  job->FieldWidth = input.ConsumeIntegralInRange<uint8_t>(0, mode == 0 ? 8 : 32);
  job->EntrySize = input.ConsumeIntegralInRange<uint8_t>(0, 4);
  job->RandomState = {input.ConsumeIntegral<uint8_t>(), 0x9E3779B97F4A7C15};
  // The output sizes are worked out from the job, so its dimensions and pitches must be set before
  // them.
  support::SetPitches(*job, mode, level, input.ConsumeIntegralInRange(0, 9));

  // Coefficient planes win if the flags ask for both kinds of output; all other flags are dropped
  // here, though the selection saw them.
  const uint8_t output =
      flags & kDecodeCoefficientPlanes ? kDecodeCoefficientPlanes : flags & kDecodeSamples;
  const support::SliceOutputSizes sizes = support::OutputSizesOf(output, mode, level, *job);
  std::vector<uint8_t> luma(sizes.luma), chroma1(sizes.chroma), chroma2(sizes.chroma);
  std::vector<uint8_t> fields(sizes.macroblockBytes);
  job->LumaOut = luma.data();
  job->Chroma1Out = chroma1.data();
  job->Chroma2Out = chroma2.data();
  // Null is tried as well as a real buffer.
  job->MacroblockBytes = input.ConsumeBool() ? fields.data() : nullptr;

  // Must be the last draw, as it uses up the input. It also writes the substream offsets and sizes
  // into the job, which the decoder needs.
  const std::vector<uint8_t> bitstream = ConsumeSubstreams(input, *job);
  decode(job.get(), tables.get(), bitstream.data());
}

}  // namespace
}  // namespace zenthra

// The braces build the provider directly in the parameter of `Fuzz`, as it cannot be copied.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zenthra::Fuzz({data, size});
  return 0;
}
