// The records and function types of slice decoding. All layouts are fixed and little-endian; the
// library never reads a `Reserved` field. No pointer may be null unless its comment says so.
//
// A macroblock is two luma blocks side by side and one block of each chroma plane. Its size in
// samples, luma / chroma, by `DecodeMode` and resolution level:
//
//   mode   level 0          level 1        level 2       level 3
//    0     16x8  /  8x4      8x4 / 8x4     4x2 / 4x2     2x1 / 2x1
//    1     16x8  /  8x4      8x4 / 4x2     4x2 / 2x1     2x1 / 1x1
//    2     24x12 / 12x6     16x8 / 8x4     8x4 / 4x2     4x2 / 2x1
//    3     24x6  / 12x6     16x8 / 8x4     8x4 / 4x2     4x2 / 2x1
//
// A block of coefficients with n vertical frequencies holds horizontal frequency u and vertical
// frequency v at index u * n + v. In modes 1 to 3 a block has as many coefficients as samples; in
// mode 0 it has 8x8 (luma) or 8x4 (chroma) at every level.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zenthra {

/// Decoder output: three planes of 16-bit samples. Luma is unsigned, 0 to 4095. Chroma is signed,
/// -2048 to 2047 (from -2047 in mode 0 at levels 0 and 1). At level 0, and at level 1 of modes 2
/// and 3, the luma of each slice is deblocked: first across the edges between its macroblock rows,
/// then, in every macroblock row but the first and the last, across the vertical block edges up to
/// and including the one where the row's last macroblock starts, from what the first pass left.
/// Where a stretch of edge has weights for which 2 * Neighbor + Center exceeds 16, the samples
/// beside it are not defined, and nor are those that a vertical edge computes from such samples
/// beside a row edge. Only the samples beside such a stretch of a vertical edge can leave their
/// range. Everywhere else the filters follow the formula at `DeblockWeightPair` exactly, and
/// nothing outside the slice is written.
inline constexpr std::uint8_t kDecodeSamples = 0x02;

/// Decoder output: one record of signed 16-bit dequantised coefficients per macroblock, the blocks
/// in the order luma 0, luma 1, chroma 1, chroma 2. Mode 0 at level 3 has a short record of 12: the
/// two luma DCs, then for each chroma plane u = 0, 1, 3, 5 and 7 at v = 0.
inline constexpr std::uint8_t kDecodePackedCoefficients = 0x00;

/// Decoder output: three planes of signed 16-bit dequantised coefficients, 128 per macroblock in
/// luma and 32 in each chroma plane. At level 3 only the DC of a luma block is written. Mode 0
/// only: the decoders of the other modes return true and touch nothing.
inline constexpr std::uint8_t kDecodeCoefficientPlanes = 0x80;

/// Weights of an edge filter, which replaces each of the two samples beside an edge by (Neighbor *
/// (before + after) + Center * sample) / 16, rounded down, where before and after are its
/// neighbours on the line across the edge. Both are computed from the samples as they were before
/// that edge is filtered. A flat area keeps its level when 2 * Neighbor + Center is 16.
struct DeblockWeightPair {
  std::uint8_t Neighbor;
  std::uint8_t Center;
};
static_assert(offsetof(DeblockWeightPair, Center) == 1 && sizeof(DeblockWeightPair) == 2);

/// Describes one coded picture. The values may come straight from a file: none is unsafe.
struct PictureHeader {
  std::uint8_t Reserved0[9];
  /// Q: scales luma factors by (Q + 4) / 32 and chroma factors by max(ceil((Q + 4) / 2), 4) / 32.
  std::uint8_t QualityIndex;
  std::uint8_t Reserved1[8];
  /// Bits 1-2, `DeblockMode`: 0 to 3 pick deblocking variant 0, 1, 1, 2; with `BlockGeometry` 1,
  /// in every mode, 0 to 2 pick variant 0, 1, 2, and with 3 no level has a sample decoder.
  /// Variant 0 has the fixed weights Neighbor 4, Center 8; 1 and 2 adapt to `MacroblockBytes`.
  ///
  /// Bits 3-4, `BlockGeometry`: the built-in matrices of modes 1 to 3 (mode 0 has its own) and, in
  /// every mode, the rule of `DeblockMode`. The matrices' luma / chroma sizes are 8x8 / 8x4 for
  /// geometry 0, 12x12 / 12x6 for 1 and 12x6 / 12x6 for 2; 3 has none. Geometry 2's luma matrices
  /// have two more rows, of zeros, for the 8x8 blocks. So the factors of `DecodeTables`, inside the
  /// blocks, are:
  ///
  ///   all zero, luma and chroma     modes 1 to 3 with geometry 3, at every level;
  ///                                 at level 0, mode 2 with geometry 0 or 2 and mode 3 with 0
  ///   zero at luma vertical         geometry 2 with mode 1 at level 0, or with mode 2 or 3 at
  ///   frequencies 6 and 7 only      level 1
  ///   none zero                     every other header of modes 1 to 3, unless a DC cap is 0
  ///
  /// A zero factor turns a coded coefficient into 0, over its noise; a coefficient that is not
  /// coded keeps its noise. The slice is read, and fails, as any other, so a picture whose factors
  /// are all zero shows only the noise that its coded coefficients leave. With the noise off its
  /// samples are luma 2048 and chroma 0, which deblocking keeps where 2 * Neighbor + Center is 16.
  ///
  /// Bits 0 and 5 to 15 are not read.
  std::uint16_t FormatBits;
  /// The weights among which deblocking variants 1 and 2 choose.
  DeblockWeightPair DeblockWeightPairs[4];
  /// Strength of the noise that fills uncoded luma coefficients, in the decoders that fill it (see
  /// `SliceJob::RandomState`). Let A = LumaNoiseLevel * 40 / 119, rounded down. A coefficient that
  /// takes noise gets the dequantised value k * a / 1024, rounded to nearest with halves up, where
  /// k is from -26 to 26 (small values are likelier) and a is A or 2A, read as a signed 16-bit
  /// number. Blocks at most 4 wide take 2A everywhere; wider ones take A at their higher
  /// frequencies. With M the largest |a| in a block, its values reach from
  /// -((13 * M + 255) / 512) to (13 * M + 256) / 512, each rounded down.
  ///
  /// Below level 48743, M is 2A: the values are 0 up to level 29, and their magnitudes are at most
  /// (LumaNoiseLevel + 28) / 58, rounded down, and at most 832. At 48743, 2A reaches 32768
  /// and wraps around: from there on a is 2A - 65536, which turns the sign of each such value over.
  /// Its magnitude, 65536 - 2A, is 32768 up to level 48745, as much as ever, and then falls, to
  /// 21480 at 65535; the largest value falls below 832 at 48773. A never wraps: from 64992 on it is
  /// larger than |2A - 65536|.
  std::uint16_t LumaNoiseLevel;
  /// The same for chroma, with the one amplitude D = ChromaNoiseLevel * 80 / 119, rounded down, at
  /// every noisy coefficient: k * D / 2048, rounded as for luma. With M = |D|, the values reach
  /// from -((13 * M + 511) / 1024) to (13 * M + 512) / 1024, each rounded down. Below 48743 that
  /// is 0 up to level 59, and the magnitudes are at most (ChromaNoiseLevel + 57) / 117, rounded
  /// down, and at most 416. D too wraps around at 48743, to D - 65536: the signs turn over, and the
  /// magnitude, 65536 - D, falls from 48744 on, to 21479 at 65535; the largest value falls below
  /// 416 at 48802.
  std::uint16_t ChromaNoiseLevel;
  /// Upper bound of the luma DC factor, in units of 1/32. 0 makes the DC factor zero.
  std::uint16_t LumaDcCap;
  /// Upper bound of the chroma DC factor, in units of 1/32. 0 makes the DC factor zero.
  std::uint16_t ChromaDcCap;
  /// Modes 1 to 3: bit 1 (luma) and bit 5 (chroma) pick the weighted matrix over the flat one.
  std::uint32_t MatrixFlags;
  std::uint8_t Reserved2[4184];
  /// Mode 0: the luma quantisation matrix, 8 rows (vertical frequencies) of 8.
  std::int16_t CustomLumaMatrix[64];
  /// Mode 0: the chroma quantisation matrix, 4 rows (vertical frequencies) of 8.
  std::int16_t CustomChromaMatrix[32];
  std::uint8_t Reserved3[175];
  /// 0 to 3: the block sizes (see the top of this file) and the bitstream syntax.
  std::uint8_t DecodeMode;
};
static_assert(offsetof(PictureHeader, QualityIndex) == 9);
static_assert(offsetof(PictureHeader, FormatBits) == 18);
static_assert(offsetof(PictureHeader, DeblockWeightPairs) == 20);
static_assert(offsetof(PictureHeader, LumaNoiseLevel) == 28);
static_assert(offsetof(PictureHeader, ChromaNoiseLevel) == 30);
static_assert(offsetof(PictureHeader, LumaDcCap) == 32);
static_assert(offsetof(PictureHeader, ChromaDcCap) == 34);
static_assert(offsetof(PictureHeader, MatrixFlags) == 36);
static_assert(offsetof(PictureHeader, CustomLumaMatrix) == 4224);
static_assert(offsetof(PictureHeader, CustomChromaMatrix) == 4352);
static_assert(offsetof(PictureHeader, DecodeMode) == 4591);
static_assert(sizeof(PictureHeader) == 4592);

/// The host's own choices for `PrepareDecodeTables`.
struct DecodeSettings {
  std::uint8_t Reserved[399];
  /// Zero turns the noise fill off, whatever the picture's noise levels.
  std::uint8_t NoiseFillOn;
};
static_assert(offsetof(DecodeSettings, NoiseFillOn) == 399 && sizeof(DecodeSettings) == 400);

/// What `PrepareDecodeTables` derives from a header. Any number of decoders may read one block at
/// once. Factors are indexed like coefficients; entries past the end of a block are zero.
/// `PictureHeader::FormatBits` tells which headers get zero factors inside the blocks.
struct alignas(16) DecodeTables {
  /// Dequantisation factors of a luma block.
  float LumaFactors[144];
  /// Those of a chroma block, twice, back to back.
  float ChromaFactors[144];
  /// Those of a chroma block, with the factors of each horizontal frequency twice, side by side.
  float ChromaPairFactors[144];
  /// The same three tables in 16.16 fixed point. A factor of 32768 or more wraps around.
  std::int32_t LumaFactorsQ16[144];
  std::int32_t ChromaFactorsQ16[144];
  std::int32_t ChromaPairFactorsQ16[144];
  /// Multipliers of the noise fill. Row 5 is neither written nor read.
  std::uint16_t NoiseAmplitude[26][8];
};
static_assert(offsetof(DecodeTables, ChromaFactors) == 576);
static_assert(offsetof(DecodeTables, ChromaPairFactors) == 1152);
static_assert(offsetof(DecodeTables, LumaFactorsQ16) == 1728);
static_assert(offsetof(DecodeTables, ChromaFactorsQ16) == 2304);
static_assert(offsetof(DecodeTables, ChromaPairFactorsQ16) == 2880);
static_assert(offsetof(DecodeTables, NoiseAmplitude) == 3456);
static_assert(sizeof(DecodeTables) == 3872);

// A job is 116 bytes long, which natural alignment would round up to 120.
#pragma pack(push, 4)

/// State of the xoroshiro128+ generator behind the noise fill, whose step rotates by 55 and 36 and
/// shifts by 14. All zeros give no noise.
struct RandomState {
  std::uint64_t s0;
  std::uint64_t s1;
};
static_assert(offsetof(RandomState, s1) == 8 && sizeof(RandomState) == 16);

/// One slice: where its bits are and where its output goes. The decoder writes only `RandomState`.
struct SliceJob {
  /// Luma samples, luma coefficients or packed records, at the slice's first macroblock.
  void* LumaOut;
  /// The first chroma plane (Cb), likewise. Not used, and may be null, for packed records.
  void* Chroma1Out;
  /// The second chroma plane (Cr), likewise.
  void* Chroma2Out;
  /// Receives the field that follows each macroblock in the stream, at level 0 and at level 1 of
  /// modes 2 and 3, as the macroblock is decoded. Rows are `EntrySize` * `EntriesPerRow` bytes
  /// apart. Mode 0 stores one byte for every macroblock, one byte apart, 0 when `FieldWidth` is 0;
  /// the other modes store `EntrySize` bytes, and none when `FieldWidth` is 0.
  ///
  /// Deblocking variants 1 and 2 read their classes from here: entries of 1 and of 2 bytes
  /// whatever `EntrySize` is, `EntriesPerRow` to a row. Each 2-bit field of a macroblock's class
  /// picks one of the header's `DeblockWeightPairs` for a stretch of its edges. In variant 1, bits
  /// 6-7 and 2-3 are the edge above its left and its right block, bits 4-5 the edge between its
  /// blocks and bits 0-1 its right edge. In variant 2, whose entries are little-endian, bits 6-7,
  /// 4-5, 14-15 and 12-13 are the quarters of the edge above, from the left; bits 2-3 and 0-1 the
  /// upper and lower half of the edge between its blocks, and bits 10-11 and 8-9 those of its
  /// right edge. Deblocking reads the classes once every field is stored. What is stored for a
  /// macroblock is thus its class for variant 1 where `EntrySize` is 1 and, outside mode 0, its
  /// class for variant 2 where `EntrySize` is 2. A host's own classes survive only where nothing is
  /// stored: in mode 0, with `EntrySize` 1, those of variant 1 never do.
  ///
  /// So it holds at least (`MacroblockRows` - 1) * `EntrySize` * `EntriesPerRow` + (1 in mode 0,
  /// else `EntrySize`) * `MacroblocksPerRow` bytes for the fields, and for variant n, n *
  /// ((`MacroblockRows` - 1) * `EntriesPerRow` + `MacroblocksPerRow`) bytes of classes. May be
  /// null: then no field is stored, and deblocking variants 1 and 2 fail the slice (see
  /// `SliceDecodeFn`).
  std::uint8_t* MacroblockBytes;
  /// The picture's header. Read by the sample decoders; may be null for the others.
  const PictureHeader* Header;
  /// The noise generator, advanced in place: one step at the start, even for a slice without
  /// macroblocks, then for each macroblock decoded a number of steps fixed by the mode and the
  /// level, whether the noise is on or off. A slice that fails stops after the steps of the
  /// macroblock that fails. The coefficient planes of modes 1 to 3 take no step at all. The planes
  /// that receive noise (L luma, C both chroma planes) and the steps per macroblock, in samples,
  /// packed records and the coefficient planes of mode 0 alike:
  ///
  ///   mode   level 0    level 1    level 2    level 3
  ///    0     L C  10    L C  10    L C  10      C   6
  ///    1     L C  20    L C  20    L C  12     -    0
  ///    2     L C  20    L C  20    L C  20    L C  12
  ///    3      -    0    L C  20    L C  20    L C  12
  ///
  /// Mode 0 at level 3 draws luma noise all the same and drops it. In mode 1 at level 0 and in
  /// modes 2 and 3 at level 1, both chroma planes receive the same noise.
  ///
  /// Slices decoded one after another with one job continue one sequence. A host that decodes
  /// slices on several threads gives each slice its own starting state, one that depends on the
  /// slice alone (its index, say), so that the noise does not depend on which thread comes first.
  zenthra::RandomState RandomState;
  /// Where each substream starts, in bytes from `bitstream`. Mode 0 has only the first.
  std::uint32_t SubstreamOffsets[4];
  /// The substreams' sizes in bytes, each below 2^29. Only trailing substreams may be empty.
  /// Modes 2 and 3 read the first 4 - level of them; mode 1 reads 4, 3, 2 and 1 at levels 0 to 3.
  std::uint32_t SubstreamSizes[4];
  std::uint8_t Reserved0[8];
  /// Width of the slice in macroblocks.
  std::uint16_t MacroblocksPerRow;
  /// Height of the slice in macroblocks.
  std::uint16_t MacroblockRows;
  std::uint8_t Reserved1[4];
  /// Bits of the field after each macroblock: 0 to 8 in mode 0, 0 to 32 in the other modes.
  std::uint8_t FieldWidth;
  /// Bytes per entry of `MacroblockBytes`, at most 4.
  std::uint8_t EntrySize;
  /// Entries per row of `MacroblockBytes`, and records per row of packed coefficients.
  std::uint16_t EntriesPerRow;
  /// Coefficient planes: luma macroblock rows are 16 times this many bytes apart.
  std::uint16_t LumaCoeffAdvance;
  /// Coefficient planes: chroma macroblock rows are 8 times this many bytes apart.
  std::uint16_t ChromaCoeffAdvance;
  /// Samples: from one luma row to the next, in samples; at least the slice's width.
  std::uint16_t LumaRowStride;
  /// Samples: the same for both chroma planes.
  std::uint16_t ChromaRowStride;
};

#pragma pack(pop)

static_assert(offsetof(SliceJob, Chroma1Out) == 8);
static_assert(offsetof(SliceJob, Chroma2Out) == 16);
static_assert(offsetof(SliceJob, MacroblockBytes) == 24);
static_assert(offsetof(SliceJob, Header) == 32);
static_assert(offsetof(SliceJob, RandomState) == 40);
static_assert(offsetof(SliceJob, SubstreamOffsets) == 56);
static_assert(offsetof(SliceJob, SubstreamSizes) == 72);
static_assert(offsetof(SliceJob, MacroblocksPerRow) == 96);
static_assert(offsetof(SliceJob, MacroblockRows) == 98);
static_assert(offsetof(SliceJob, FieldWidth) == 104);
static_assert(offsetof(SliceJob, EntrySize) == 105);
static_assert(offsetof(SliceJob, EntriesPerRow) == 106);
static_assert(offsetof(SliceJob, LumaCoeffAdvance) == 108);
static_assert(offsetof(SliceJob, ChromaCoeffAdvance) == 110);
static_assert(offsetof(SliceJob, LumaRowStride) == 112);
static_assert(offsetof(SliceJob, ChromaRowStride) == 114);
static_assert(sizeof(SliceJob) == 116);

/// Decodes one slice. Slices with their own jobs and disjoint outputs may be decoded at once.
/// Coefficient planes of modes 1 to 3 return true and touch nothing, `RandomState` included.
///
/// The host sees to it that `tables` were prepared for this picture and level, that the substreams
/// lie inside its buffer at `bitstream`, and that the outputs hold the slice's macroblocks. The
/// substreams may hold anything and need no margin: no byte outside them is read, and no byte
/// outside the slice is written.
///
/// Returns false, and does not deblock, after the first macroblock in which a code runs past the
/// end of its substream or is no code word; the macroblocks before it are complete. Also returns
/// false, with all samples written but not deblocked, when deblocking variant 1 or 2 has edges to
/// filter and `MacroblockBytes` is null.
using SliceDecodeFn = bool (*)(SliceJob* job, const DecodeTables* tables,
                               const std::uint8_t* bitstream);

/// Smooths `plane` in place across horizontal block edges, in wrapping 16-bit arithmetic.
///
/// The edges lie above rows `rowBegin`, `rowBegin` + 8, ... below `rowEnd`. At each, the row on
/// either side is rewritten and two rows on either side are read, so `rowBegin` is at least 2.
/// Columns go in whole groups of 16 that start at `colBegin`, `colBegin` + 16, ... below `colEnd`.
/// `stride` is in samples.
///
/// The group at column x of the edge at row y has the class byte `classBytes`[x / 16 + (y / 8) *
/// (`stride` / 16)]: bits 6-7 pick one of the four `weightPairs` for its left half, bits 2-3 one
/// for its right half.
using BlockEdgeFilterFn = void (*)(std::uint16_t* plane, std::uint32_t rowBegin,
                                   std::uint32_t rowEnd, std::uint32_t colBegin,
                                   std::uint32_t colEnd, std::uint32_t stride,
                                   const std::uint8_t* classBytes,
                                   const DeblockWeightPair* weightPairs);

}  // namespace zenthra
