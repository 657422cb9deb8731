// The three things that a slice can be decoded into. For each macroblock, an output says where its
// blocks are to be decoded (`Blocks`) and is then told that they have been (`Finish`).
#pragma once

#include "decode/inverse_transform.h"
#include "decode/macroblock_format.h"
#include "zenthra/decode.h"

namespace zenthra {

// A macroblock's place in its slice.
struct MacroblockPosition {
  size_t row;
  size_t column;
};

inline int16_t* Words(void* output) { return static_cast<int16_t*>(output); }

template <int kMode, int kLevel>
struct BlockSizes {
  static constexpr size_t kLuma = CoefficientShape(kMode, kLevel, Plane::kLuma).Size();
  static constexpr size_t kChroma = CoefficientShape(kMode, kLevel, Plane::kChroma).Size();
};

template <int kLevel>
class CoefficientPlaneOutput {
 public:
  static constexpr MacroblockFormat kFormat{0, kLevel};

  MacroblockBlocks Blocks(const SliceJob& job, MacroblockPosition at) {
    // The advances count samples along a row of the picture, as strides do.
    constexpr size_t kLumaRows = CoefficientShape(0, kLevel, Plane::kLuma).height;
    constexpr size_t kChromaRows = CoefficientShape(0, kLevel, Plane::kChroma).height;
    int16_t* luma = Words(job.LumaOut) + at.row * kLumaRows * job.LumaCoeffAdvance +
                    at.column * 2 * Sizes::kLuma;
    const size_t chroma =
        at.row * kChromaRows * job.ChromaCoeffAdvance + at.column * Sizes::kChroma;
    return {{luma, luma + Sizes::kLuma},
            {Words(job.Chroma1Out) + chroma, Words(job.Chroma2Out) + chroma}};
  }

  void Finish(const SliceJob&, MacroblockPosition, bool /*intact*/) {}

 private:
  using Sizes = BlockSizes<0, kLevel>;
};

inline int16_t* PackedMacroblock(const SliceJob& job, MacroblockPosition at, size_t recordSize) {
  return Words(job.LumaOut) + (at.row * job.EntriesPerRow + at.column) * recordSize;
}

template <int kMode, int kLevel>
class PackedOutput {
 public:
  static constexpr MacroblockFormat kFormat{kMode, kLevel};

  MacroblockBlocks Blocks(const SliceJob& job, MacroblockPosition at) {
    int16_t* luma = PackedMacroblock(job, at, 2 * (Sizes::kLuma + Sizes::kChroma));
    int16_t* chroma = luma + 2 * Sizes::kLuma;
    return {{luma, luma + Sizes::kLuma}, {chroma, chroma + Sizes::kChroma}};
  }

  void Finish(const SliceJob&, MacroblockPosition, bool /*intact*/) {}

 private:
  using Sizes = BlockSizes<kMode, kLevel>;
};

// The short record of mode 0 at level 3 holds only what that level's transforms read.
template <>
class PackedOutput<0, 3> {
 public:
  static constexpr MacroblockFormat kFormat{0, 3};

  MacroblockBlocks Blocks(const SliceJob& job, MacroblockPosition at) {
    int16_t* record = PackedMacroblock(job, at, kRecordSize);
    return {{record, record + 1}, {chroma_[0], chroma_[1]}};
  }

  void Finish(const SliceJob& job, MacroblockPosition at, bool intact) {
    if (!intact) return;
    int16_t* next = PackedMacroblock(job, at, kRecordSize) + kLumaDcs;
    for (const int16_t* block : chroma_) {
      for (const int u : kFrequencies) *next++ = block[kChroma.IndexOf(u, 0)];
    }
  }

 private:
  static constexpr BlockShape kChroma = CoefficientShape(0, 3, Plane::kChroma);
  static constexpr int kFrequencies[] = {0, 1, 3, 5, 7};
  static constexpr size_t kLumaDcs = 2;
  static constexpr size_t kRecordSize = kLumaDcs + 2 * std::size(kFrequencies);

  alignas(32) int16_t chroma_[2][kChroma.Size()];
};

template <int kMode, int kLevel>
class SampleOutput {
 public:
  static constexpr MacroblockFormat kFormat{kMode, kLevel, kMode == 0 && kLevel <= 1};

  MacroblockBlocks Blocks(const SliceJob&, MacroblockPosition) {
    return {{luma_, luma_ + Sizes::kLuma},
            {chroma_, chroma_ + (kFormat.chromaPair ? 0 : Sizes::kChroma)}};
  }

  // A macroblock that failed is shown too, from as much as was decoded.
  void Finish(const SliceJob& job, MacroblockPosition at, bool /*intact*/) {
    constexpr BlockShape kLuma = SampleShape(kMode, kLevel, Plane::kLuma);
    int16_t* luma = Words(job.LumaOut) + at.row * kLuma.height * job.LumaRowStride +
                    at.column * 2 * kLuma.width;
    InverseTransform<kFormat, Plane::kLuma>({luma_, luma_ + Sizes::kLuma},
                                            {luma, luma + kLuma.width}, job.LumaRowStride);

    constexpr BlockShape kChroma = SampleShape(kMode, kLevel, Plane::kChroma);
    constexpr size_t kSecond = kFormat.chromaPair ? kChromaPairShape.height / 2 : Sizes::kChroma;
    const size_t chroma = at.row * kChroma.height * job.ChromaRowStride + at.column * kChroma.width;
    InverseTransform<kFormat, Plane::kChroma>(
        {chroma_, chroma_ + kSecond},
        {Words(job.Chroma1Out) + chroma, Words(job.Chroma2Out) + chroma}, job.ChromaRowStride);
  }

 private:
  using Sizes = BlockSizes<kMode, kLevel>;

  // Zeroed for mode 0 at level 3, where no noise fill clears a luma block that then fails to
  // decode.
  alignas(32) int16_t luma_[2 * Sizes::kLuma]{};
  alignas(32) int16_t chroma_[2 * Sizes::kChroma];
};

}  // namespace zenthra
