/*
 * Instantiates the slice decoders for each mode and level, and picks one by flags, level and
 * header. The three tables number their cells alike, but the sample table splits each cell further
 * by deblock variant.
 */
#include "decode/picture_header.h"
#include "decode/slice_decoder.h"
#include "provider/make_table.h"
#include "provider/selection.h"

namespace zenthra {
namespace {

// A cell is one level of one mode.
constexpr int kCells = kDecodeModes * kResolutionLevels;
// If there were 4 levels, cell 6 would be mode 1, level 2.
constexpr int ModeOf(int cell) { return cell / kResolutionLevels; }
constexpr int LevelOf(int cell) { return cell % kResolutionLevels; }

constexpr auto kCoefficientPlaneDecoders = MakeTable<kCells>([]<int kCell>() -> SliceDecodeFn {
  return CoefficientSliceDecoder<ModeOf(kCell), LevelOf(kCell)>;
});

constexpr auto kPackedDecoders = MakeTable<kCells>(
    []<int kCell>() -> SliceDecodeFn { return PackedSliceDecoder<ModeOf(kCell), LevelOf(kCell)>; });

constexpr auto kSampleDecoders =
    MakeTable<kCells * kDeblockVariants>([]<int kIndex>() -> SliceDecodeFn {
      constexpr int kCell = kIndex / kDeblockVariants;
      constexpr MacroblockFormat kFormat{ModeOf(kCell), LevelOf(kCell)};
      // Formats without deblocking repeat variant 0, which avoids instantiating identical
      // decoders.
      constexpr int kVariant = kFormat.Deblocked() ? kIndex % kDeblockVariants : 0;
      return SampleSliceDecoder<kFormat.mode, kFormat.level, kVariant>;
    });

// Can be 3, which is no variant.
int DeblockVariant(const PictureHeader& header) {
  // Outside geometry 1, modes 0, 1, 2 and 3 become variants 0, 1, 1 and 2.
  return BlockGeometry(header) == 1 ? DeblockMode(header) : (DeblockMode(header) + 1) / 2;
}

}  // namespace

SliceDecodeFn SelectSliceDecoder(uint8_t flags, int level, const PictureHeader& header) {
  if (!IsDecodable(header, level)) return nullptr;
  const int cell = header.DecodeMode * kResolutionLevels + level;
  // Coefficient planes win if both flags are set, and packed records are the choice if neither is.
  if (flags & kDecodeCoefficientPlanes) return kCoefficientPlaneDecoders[cell];
  if (!(flags & kDecodeSamples)) return kPackedDecoders[cell];
  const int variant = DeblockVariant(header);
  // Variant 3 would index into the next cell, so it gives null, even for formats that are not
  // deblocked.
  return variant < kDeblockVariants ? kSampleDecoders[cell * kDeblockVariants + variant] : nullptr;
}

}  // namespace zenthra
