/*
 * Writes slices with known or random content, decodes them with the library, and holds the results
 * against the scalar model, an ideal cosine transform, exact deblocking arithmetic and samples
 * worked out beforehand. A `Slice` is set up first, then `Write` codes its blocks into substreams,
 * and `Decode` runs the library or the model on copies in guarded memory and returns a `Decoded`.
 * Since `Decode` leaves the slice as it was, one slice can be decoded repeatedly and altered in
 * between. Tests that change the header in ways the tables depend on must prepare the tables again
 * before decoding.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <utility>

#include "support/dct_basis.h"
#include "support/host_contract.h"
#include "support/picture_encoder.h"
#include "support/stream_writer.h"
#include "tables/code_words.h"
#include "tests/decoder_model.h"
#include "tests/test_util.h"

namespace zenthra::test {
namespace {

using support::SliceWriter;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The order of the blocks in a macroblock: left luma, right luma, then one block of each chroma
// plane. A block number in the tests below is an index into this.
constexpr Plane kMacroblock[] = {Plane::kLuma, Plane::kLuma, Plane::kChroma, Plane::kChroma};
constexpr uint8_t kOutputs[] = {kDecodeSamples, kDecodePackedCoefficients,
                                kDecodeCoefficientPlanes};
// Output buffers are filled with this before decoding, so that a value the decoder left alone can
// be told apart. It is 23130, far above the highest sample, 4095.
constexpr int16_t kUntouched = 0x5A5A;

// Holds copies, because the buffers that the decoder wrote to belong to an arena that ends with
// the call.
struct Decoded {
  bool ok;
  std::vector<int16_t> luma, chroma1, chroma2;
  std::vector<uint8_t> fields;
  std::array<uint64_t, 2> randomState;
};

// A slice and all that is needed to decode it. By default there is no noise and every factor is 1,
// so that coefficients equal their levels.
struct Slice {
  Slice(int mode, int level_, int columns, int rows)
      : level(level_), header(support::MakeHeader(mode, 28)) {
    job.MacroblocksPerRow = static_cast<uint16_t>(columns);
    job.MacroblockRows = static_cast<uint16_t>(rows);
    job.EntrySize = 1;
    support::SetPitches(job, mode, level, 0);
    for (int32_t* factors :
         {tables.LumaFactorsQ16, tables.ChromaFactorsQ16, tables.ChromaPairFactorsQ16}) {
      // The factors have 16 fractional bits, so 1 << 16 is a factor of 1.
      std::fill_n(factors, kMaxBlockSize, 1 << 16);
    }
  }

  // `putBlock`(writer, macroblock, block) writes each block, and the field after the last.
  void Write(const std::function<void(SliceWriter&, int, int)>& putBlock) {
    SliceWriter writer(header.DecodeMode);
    // Blocks are numbered through the slice, four to a macroblock: i = 6 is block 2 of macroblock
    // 1. With no rows or no columns the loop writes nothing, and the substreams are still
    // finished.
    for (int i = 0; i < 4 * job.MacroblocksPerRow * job.MacroblockRows; ++i)
      putBlock(writer, i / 4, i % 4);
    substreams = writer.Finish();
  }

  // Every buffer has exactly the size that the library asks for, and a guard page beside it.
  Decoded Decode(uint8_t output, bool withModel = false) const {
    GuardedArena arena(guard);
    // The decoder advances the generator state in its job, so it works on a copy. A second
    // `Decode` thus starts from the same state, which comparing the library with the model relies
    // on.
    SliceJob& run = arena.Copy(std::span(&job, 1))[0];
    run.Header = &header;
    for (int i = 0; i < kSubstreams; ++i) {
      const uint8_t* bytes =
          i < loadedSubstreams ? arena.Copy<uint8_t>(substreams[i]).data() : arena.Base();
      // Offsets count from the arena's base, the pointer that is passed as the bitstream below. A
      // substream that is not loaded keeps its size but gets offset 0.
      run.SubstreamOffsets[i] = static_cast<uint32_t>(bytes - arena.Base());
      run.SubstreamSizes[i] = static_cast<uint32_t>(substreams[i].size());
    }

    const auto sizes = support::OutputSizesOf(output, header.DecodeMode, level, run);
    const auto plane = [&](size_t bytes) {
      // The sizes are in bytes and the planes hold 16-bit values, hence the half.
      return arena.Copy<int16_t>(std::vector(bytes / 2, kUntouched));
    };
    const auto luma = plane(sizes.luma), chroma1 = plane(sizes.chroma),
               chroma2 = plane(sizes.chroma);
    // 0x1B is 00 01 10 11 in binary, so an entry that the decoder does not store still names each
    // of the four weight pairs once.
    const auto fields = arena.Copy<uint8_t>(std::vector<uint8_t>(sizes.macroblockBytes, 0x1B));
    run.LumaOut = luma.data();
    run.Chroma1Out = chroma1.data();
    run.Chroma2Out = chroma2.data();
    run.MacroblockBytes = hasFieldArray ? fields.data() : nullptr;

    // Both decoders see the same job, tables and bytes, so a difference in the results comes from
    // the decoding itself.
    const bool ok = withModel ? model::DecodeSlice(output, level, run, tables, arena.Base())
                              : GetZenthra()->GetSliceDecoder(output, level, &header)(&run, &tables,
                                                                                      arena.Base());
    const auto copy = [](auto span) { return std::vector(span.begin(), span.end()); };
    return {ok,
            copy(luma),
            copy(chroma1),
            copy(chroma2),
            copy(fields),
            {run.RandomState.s0, run.RandomState.s1}};
  }

  int level;
  PictureHeader header;
  DecodeTables tables{};
  SliceJob job{};
  support::Substreams substreams;
  int loadedSubstreams = kSubstreams;  // the others have their sizes, but cannot be read
  // When false, the job's `MacroblockBytes` is null, and adaptive deblocking has no classes to
  // read.
  bool hasFieldArray = true;
  // The side of each buffer on which the guard page lies, so that overruns or underruns fault at
  // once.
  GuardedArena::Guard guard = GuardedArena::Guard::kAfter;
};

// The DC is coded as a difference from the plane's previous block, so 0 repeats that block's
// value.
void PutDcOnly(SliceWriter& writer, int block, int dcDifference) {
  writer.BeginBlock(kMacroblock[block], dcDifference);
  writer.EndBlock();
}

int RandomLevel(Random& random, int size) {
  if (size == 0) return 0;
  // The magnitude has exactly `size` bits: size 3 gives 4 to 7, with either sign. Size 0 was dealt
  // with above, as the shift would be negative.
  return random.Int(1 << (size - 1), (1 << size) - 1) * (random.OneIn(2) ? 1 : -1);
}

// A wild block uses every code and runs off the end of its scan. A tame one keeps its samples
// inside their range, where the last bit of the transform shows.
void PutRandomBlock(SliceWriter& writer, Plane plane, Random& random, bool wild) {
  writer.BeginBlock(plane, RandomLevel(random, random.Int(0, wild ? 15 : 7)));
  // Half of the blocks have no zeros between their codes, a quarter have runs of up to 2, and a
  // quarter go up to the longest run.
  const int longestRun = random.OneIn(2) ? 0 : random.OneIn(2) ? 2 : kMaxRun;
  for (int codes = random.Int(0, random.OneIn(2) ? 4 : 150);
       codes > 0 && !writer.PastLastPosition(); --codes) {
    const int run = random.Int(0, longestRun);
    // Size 0, a level of zero, is drawn only together with the longest run. With shorter runs the
    // size is at least 1.
    writer.PutAc(run,
                 RandomLevel(random, random.Int(run == kMaxRun ? 0 : 1, wild ? kMaxAcSize : 6)));
  }
  writer.EndBlock();
}

// The order matters: the header must be complete before the tables are prepared from it, and
// `FieldWidth` must be set before `Write`, whose callback appends that many bits after each
// macroblock.
Slice RandomSlice(int mode, int level, Random& random) {
  const bool wild = random.OneIn(3);
  // Now and then a dimension may be drawn as 0, so that slices without macroblocks are covered as
  // well.
  Slice slice(mode, level, random.Int(random.OneIn(8) ? 0 : 1, 4),
              random.Int(random.OneIn(8) ? 0 : 1, 4));
  slice.guard = EitherGuard(random);
  slice.hasFieldArray = !random.OneIn(8);
  // Mode 0 reads a single substream. In the other modes each level down needs one substream fewer,
  // and those left out must not be touched.
  slice.loadedSubstreams = mode == 0 ? 1 : kSubstreams - level;

  PictureHeader& header = slice.header;
  if (wild) header = random.Garbage<PictureHeader>();
  header.DecodeMode = static_cast<uint8_t>(mode);
  // Geometry 1 with variants 0 to 2. Its mode 3 has no decoder for samples, so `GetSliceDecoder`
  // would return null.
  header.FormatBits = static_cast<uint16_t>(1 << 3 | random.Int(0, 2) << 1);
  header.LumaNoiseLevel = static_cast<uint16_t>(random.Int(0, wild ? 65535 : 6000));
  header.ChromaNoiseLevel = static_cast<uint16_t>(random.Int(0, wild ? 65535 : 6000));
  header.MatrixFlags = static_cast<uint32_t>(random.Bits());
  for (int i = 0; i < 4 && !wild; ++i) {
    // The pairs are {1, 14}, {2, 12}, {3, 10} and {4, 8}. In each, 2 * Neighbor + Center is 16,
    // the divisor of the filter, so flat areas keep their value.
    header.DeblockWeightPairs[i] = {static_cast<uint8_t>(i + 1), static_cast<uint8_t>(14 - 2 * i)};
  }
  const DecodeSettings settings{.Reserved = {}, .NoiseFillOn = 1};
  GetZenthra()->PrepareDecodeTables(&slice.tables, level, &header, &settings, 0, 0);

  SliceJob& job = slice.job;
  support::SetPitches(job, mode, level, random.Int(0, 5));
  job.RandomState = {random.Bits(), random.Bits()};
  job.FieldWidth = static_cast<uint8_t>(random.OneIn(5) ? 0 : random.Int(1, mode == 0 ? 8 : 32));
  job.EntrySize = static_cast<uint8_t>(random.Int(1, 4));
  slice.Write([&](SliceWriter& writer, int, int block) {
    PutRandomBlock(writer, kMacroblock[block], random, wild);
    if (block == 3) writer.PutBits(static_cast<uint32_t>(random.Bits()), job.FieldWidth);
  });
  return slice;
}

// Whole buffers are compared, with the gaps between rows and the values never written, and the
// same is asked of slices that fail. The generator state must agree too, since it shows how many
// steps were taken.
void ExpectSameAsModel(const Slice& slice, uint8_t output) {
  SCOPED_TRACE(testing::Message() << "output " << int{output});
  const Decoded actual = slice.Decode(output), expected = slice.Decode(output, true);
  EXPECT_EQ(actual.ok, expected.ok);
  EXPECT_EQ(actual.luma, expected.luma);
  EXPECT_EQ(actual.chroma1, expected.chroma1);
  EXPECT_EQ(actual.chroma2, expected.chroma2);
  EXPECT_EQ(actual.fields, expected.fields);
  EXPECT_EQ(actual.randomState, expected.randomState);
}

class EveryModeAndLevel : public testing::TestWithParam<int> {
 protected:
  // The parameter numbers the pairs of mode and level: with four levels, 6 is mode 1 at level 2.
  // It also seeds the generator, so a failing case comes back on the next run.
  const int mode = GetParam() / kResolutionLevels, level = GetParam() % kResolutionLevels;
  Random random{static_cast<uint64_t>(GetParam())};
};
INSTANTIATE_TEST_SUITE_P(Slices, EveryModeAndLevel,
                         testing::Range(0, kDecodeModes* kResolutionLevels), [](const auto& cell) {
                           return "Mode" + std::to_string(cell.param / kResolutionLevels) +
                                  "Level" + std::to_string(cell.param % kResolutionLevels);
                         });

TEST_P(EveryModeAndLevel, SoundSlicesMatchTheModel) {
  for (int i = 0; i < 150 && !HasFailure(); ++i) {
    const Slice slice = RandomSlice(mode, level, random);
    // Success is asked of the packed output because samples may fail for a sound slice: adaptive
    // deblocking has no classes when the field array is missing.
    EXPECT_TRUE(slice.Decode(kDecodePackedCoefficients).ok);
    for (const uint8_t output : kOutputs) ExpectSameAsModel(slice, output);
  }
}

TEST_P(EveryModeAndLevel, DamagedSlicesMatchTheModel) {
  int failures = 0;
  for (int i = 0; i < 150 && !HasFailure(); ++i) {
    Slice slice = RandomSlice(mode, level, random);
    // Only a substream that this level reads is damaged, so this has to be drawn before the count
    // of loaded ones is raised below.
    std::vector<uint8_t>& bytes = slice.substreams[random.Int(0, slice.loadedSubstreams - 1)];
    if (bytes.empty()) continue;
    // An emptied substream makes the next one move down into its slot.
    slice.loadedSubstreams = kSubstreams;
    // One time in eight the damage starts at the first byte, which for the truncating case empties
    // the substream altogether.
    const int at = random.OneIn(8) ? 0 : random.Int(0, static_cast<int>(bytes.size()) - 1);
    switch (i % 3) {
      case 0: bytes.resize(at); break;
      case 1: random.Fill(std::span(bytes).subspan(at)); break;
      case 2: std::fill(bytes.begin() + at, bytes.end(), 0xFF); break;
    }
    failures += !slice.Decode(kDecodePackedCoefficients).ok;
    for (const uint8_t output : kOutputs) ExpectSameAsModel(slice, output);
  }
  // Random damage can still leave decodable codes, so not each slice fails. The bound makes sure
  // that a good share of the 150 does, and that the failure path is really compared.
  EXPECT_GT(failures, 50);
}

// The block edge that sample i lies on, in blocks `size` samples long: before it or after it, or -1
// if it lies on none.
int EdgeOf(int i, int size) {
  // With blocks of 8, samples 7 and 8 both give 8, sample 0 gives 0 and sample 9 gives -1.
  if (i % size == 0) return i;
  return (i + 1) % size == 0 ? i + 1 : -1;
}

// The lowest bit of the class field that picks the weights of a stretch, [variant - 1][stretch]:
// of the edge above a macroblock by quarters from the left, of the others by halves from the top.
constexpr int kAboveFields[2][4] = {{6, 6, 2, 2}, {6, 4, 14, 12}};
// Variant 1 repeats a bit where one field serves both halves, so its four fields fill a byte.
// Variant 2 has a field for each stretch, eight in all, which fill two bytes.
constexpr int kBetweenBlocksFields[2][2] = {{4, 4}, {2, 0}};
constexpr int kRightFields[2][2] = {{0, 0}, {10, 8}};

// The filter divides by 16, so a larger sum brightens: {9, 0} turns samples of 4095 into 9 * 8190
// / 16 = 4606, out of range.
bool IsHeavy(DeblockWeightPair weights) { return 2 * weights.Neighbor + weights.Center > 16; }

// The luma of `slice` as the transform gives it: adaptive deblocking without classes fails the
// slice with every sample written and none filtered.
std::vector<int16_t> UndeblockedLuma(Slice slice) {
  // The slice is taken by value, so these changes do not reach the caller's.
  constexpr uint16_t kGeometry1 = 1 << 3, kAdaptive = 1 << 1;
  slice.header.FormatBits = kGeometry1 | kAdaptive;
  slice.hasFieldArray = false;
  return slice.Decode(kDecodeSamples).luma;
}

struct ExactDeblocking {
  // These are wider than the decoder's samples because heavy weights can leave 16 bits: {255, 255}
  // on samples of 4095 gives 195792.
  std::vector<int> luma;
  std::vector<bool> open;       // beside a heavy stretch, or filtered from such samples
  std::vector<bool> unbounded;  // beside a heavy stretch of a vertical edge
};

// Deblocks `plain`, the luma of `slice` before deblocking, in exact arithmetic and one sample at a
// time, with the classes in `classes`. The header's geometry must be 1.
ExactDeblocking DeblockExactly(const Slice& slice, const std::vector<int16_t>& plain,
                               const std::vector<uint8_t>& classes) {
  const SliceJob& job = slice.job;
  const auto [width, height] = SampleShape(slice.header.DecodeMode, slice.level, Plane::kLuma);
  const int variant = slice.header.FormatBits >> 1 & 3, stride = job.LumaRowStride;
  const auto weights = [&](int row, int column, const auto& fields, int stretch) {
    if (variant == 0) return DeblockWeightPair{4, 8};
    // Classes are read as entries of `variant` bytes, whatever `EntrySize` they were stored with,
    // so this index leaves `EntrySize` out.
    const uint8_t* entry = &classes[variant * (row * job.EntriesPerRow + column)];
    const int entryBits = variant == 1 ? entry[0] : entry[0] | entry[1] << 8;
    // For example, variant 2 with the bytes 0x00 and 0x10 gives 0x1000. The rightmost quarter of
    // the edge above has its field at bit 12, which picks pair 1.
    return slice.header.DeblockWeightPairs[entryBits >> fields[variant - 1][stretch] & 3];
  };
  ExactDeblocking out{{plain.begin(), plain.end()}, {}, {}};
  for (int& sample : out.luma) sample = static_cast<uint16_t>(sample);
  out.open = out.unbounded = std::vector<bool>(plain.size());
  const int level = slice.level, mode = slice.header.DecodeMode;
  // Levels that do not deblock return the plain samples with nothing marked, so the caller demands
  // exact equality there.
  if (level > (mode >= 2 ? 1 : 0)) return out;
  // Filters the edge between `at` - `step` and `at`. Returns whether its weights are heavy.
  const auto filter = [&](int at, int step, DeblockWeightPair pair) {
    const auto [n, c] = pair;
    int* s = &out.luma[at];
    // All four samples are read before either is written, so both results come from unfiltered
    // values. Across a step from 100 to 200, weights {4, 8} give (4 * 300 + 8 * 100) / 16 = 125
    // and (4 * 300 + 8 * 200) / 16 = 175.
    const int a = s[-2 * step], b = s[-step], p = s[0], q = s[step];
    s[-step] = (n * (a + p) + c * b) / 16;
    s[0] = (n * (b + q) + c * p) / 16;
    return IsHeavy(pair);
  };

  const int rows = job.MacroblockRows, columns = job.MacroblocksPerRow;
  // The edges between rows are filtered over the whole slice before the vertical ones, which read
  // their results. Swapping the two passes would change the samples where the edges cross.
  for (int row = 1; row < rows; ++row) {
    for (int x = 0; x < columns * 2 * width; ++x) {
      const int at = row * height * stride + x;
      // The last argument is the quarter of the macroblock's width: with blocks 8 wide, x = 13
      // gives 26 / 8 = 3.
      const DeblockWeightPair pair =
          weights(row, x / (2 * width), kAboveFields, x % (2 * width) * 2 / width);
      if (filter(at, stride, pair)) out.open[at - stride] = out.open[at] = true;
    }
  }
  // A copy, because the loop below writes to `open` while it still needs to know what the row
  // edges alone had marked.
  const std::vector<bool> besideHeavyRowEdges = out.open;
  // The first and last macroblock rows get no vertical filtering, so with fewer than three rows
  // this loop does nothing.
  for (int y = height; y < (rows - 1) * height; ++y) {
    // Stops at the edge where the last macroblock starts: with 3 columns the edges are 1 to 4, and
    // edge 5, inside the last macroblock, is left out.
    for (int edge = 1; edge < 2 * columns - 1; ++edge) {
      const int at = y * stride + edge * width;
      // The class is that of the macroblock left of the edge or around it: edges 1 and 2 belong to
      // macroblock 0, and 3 and 4 to macroblock 1. Odd edges lie between its two blocks, even ones
      // at its right.
      const DeblockWeightPair pair =
          weights(y / height, (edge - 1) / 2, edge % 2 ? kBetweenBlocksFields : kRightFields,
                  y % height * 2 / height);
      const bool heavy = filter(at, 1, pair);
      const auto fromHeavy = [&](int from) {
        return besideHeavyRowEdges[from] || besideHeavyRowEdges[from + 1] ||
               besideHeavyRowEdges[from + 2];
      };
      // The sample before the edge is computed from those at `at` - 2 to `at`, and the one after
      // it from `at` - 1 to `at` + 1. If one of the three was open, the result is open as well.
      out.open[at - 1] = heavy || fromHeavy(at - 2);
      out.open[at] = heavy || fromHeavy(at - 1);
      out.unbounded[at - 1] = out.unbounded[at] = heavy;
    }
  }
  return out;
}

// Deblocking is exact but for the samples beside stretches of edge with heavy weights, whose sum
// 2 * Neighbor + Center exceeds 16, and the samples that the vertical edges compute from those
// beside the row edges. Only those beside vertical stretches with heavy weights leave their range.
// The pairs are all alike in every second slice, and mixed in the others.
TEST_P(EveryModeAndLevel, LumaLeavesItsRangeOnlyBesideEdgesWithHeavyWeights) {
  // The first three pairs sum to exactly 16 and are the limit of what is exact, while the last
  // three are heavy: 17, 18 and 765.
  constexpr DeblockWeightPair kWeights[] = {{8, 0}, {0, 16}, {5, 6}, {0, 17}, {9, 0}, {255, 255}};
  const BlockShape block = SampleShape(mode, level, Plane::kLuma);
  for (int i = 0; i < 120 && !HasFailure(); ++i) {
    Slice slice = RandomSlice(mode, level, random);
    slice.hasFieldArray = true;
    for (DeblockWeightPair& pair : slice.header.DeblockWeightPairs) {
      // Even slices go through the six pairs in turn, with all four entries alike. Odd slices draw
      // each entry separately.
      pair = kWeights[i % 2 ? random.Int(0, std::size(kWeights) - 1) : i / 2 % std::size(kWeights)];
    }
    const Decoded deblocked = slice.Decode(kDecodeSamples);
    ASSERT_TRUE(deblocked.ok) << "slice " << i;
    // The classes come from the decoder's own field output, so they are the ones that deblocking
    // had before it, whether stored from the stream or left from the fill.
    const ExactDeblocking exact = DeblockExactly(slice, UndeblockedLuma(slice), deblocked.fields);

    const SliceJob& job = slice.job;
    for (int y = 0; y < job.MacroblockRows * block.height; ++y) {
      for (int x = 0; x < job.MacroblocksPerRow * 2 * block.width; ++x) {
        const int at = y * job.LumaRowStride + x;
        const auto sample = static_cast<uint16_t>(deblocked.luma[at]);
        const auto where = [&] {
          return testing::Message() << "slice " << i << ", row " << y << ", column " << x;
        };
        // Samples beside heavy edges between rows are not exact, but they are still held to the
        // range. Only heavy vertical stretches are exempt.
        if (!exact.unbounded[at]) {
          ASSERT_LE(sample, 4095) << where();
        }
        if (!exact.open[at]) {
          ASSERT_EQ(sample, exact.luma[at]) << where();
        }
      }
    }
  }
}

// Deblocking smooths the edges between macroblock rows and, in every macroblock row but the first
// and the last, the vertical block edges up to and including the one where the last macroblock of
// the row starts.
TEST_P(EveryModeAndLevel, DeblockingSmoothsOnlyTheEdgesInsideTheSlice) {
  const BlockShape block = SampleShape(mode, level, Plane::kLuma);
  int smoothed = 0;
  for (int i = 0; i < 40 && !HasFailure(); ++i) {
    Slice slice = RandomSlice(mode, level, random);
    constexpr uint16_t kGeometry1 = 1 << 3, kFixed = 0 << 1;
    // Fixed weights need no classes, so this decode works even for slices drawn without a field
    // array.
    slice.header.FormatBits = kGeometry1 | kFixed;
    const std::vector<int16_t> deblocked = slice.Decode(kDecodeSamples).luma,
                               plain = UndeblockedLuma(slice);

    const SliceJob& job = slice.job;
    const int rows = job.MacroblockRows, lastStart = (job.MacroblocksPerRow - 1) * 2 * block.width;
    for (int y = 0; y < rows * block.height; ++y) {
      for (int x = 0; x < job.MacroblocksPerRow * 2 * block.width; ++x) {
        const int at = y * job.LumaRowStride + x;
        if (deblocked[at] == plain[at]) continue;
        ++smoothed;
        const int edgeY = EdgeOf(y, block.height), edgeX = EdgeOf(x, block.width);
        const int macroblockRow = y / block.height;
        // The slice's own top and bottom, edge 0 and edge rows * height, are not filtered, as
        // there is no neighbour inside the slice.
        const bool rowEdge = edgeY > 0 && edgeY < rows * block.height;
        const bool columnEdge =
            macroblockRow > 0 && macroblockRow < rows - 1 && edgeX > 0 && edgeX <= lastStart;
        ASSERT_TRUE(rowEdge || columnEdge) << "slice " << i << ", row " << y << ", column " << x;
      }
    }
  }
  const bool deblocks = level == 0 || (level == 1 && mode >= 2);
  // Without this count the test would also pass if nothing was ever filtered. It asks for the
  // opposite too: no change at the levels that do not deblock.
  EXPECT_EQ(smoothed > 0, deblocks);
}

// What coefficient k of one direction adds to sample x.
double IdealResponse(int mode, int level, Plane plane, int BlockShape::*direction, int k, int x) {
  // `direction` selects the width or the height, so one function serves both halves of the
  // separable transform. `coded` is the size at full resolution and `size` the size at this level.
  const int coded = CoefficientShape(mode, 0, plane).*direction,
            size = SampleShape(mode, level, plane).*direction;
  if (mode == 0) {
    const int merged = coded / size;
    const support::Basis basis = support::DctBasis(coded);
    // In mode 0 a lower level is the full transform with neighbouring samples averaged. With 8
    // coded and 4 left, sample 1 is the mean of full samples 2 and 3.
    return std::accumulate(&basis[k][x * merged], &basis[k][(x + 1) * merged], 0.0) / merged;
  }
  double softening = 1;
  if (plane == Plane::kLuma && level > 0) {
    // At reduced levels the highest luma frequencies are damped, the last two of 8 and the last
    // one of 4.
    softening = size == 8 && k == 6   ? 0.875
                : size == 8 && k == 7 ? 0.625
                : size == 4 && k == 3 ? 0.75
                                      : 1;
  }
  // The other modes run a smaller transform on the low frequencies. The root keeps the brightness:
  // for 1 sample out of 8 it is sqrt(1/8) in each direction, so a DC of 100 adds 100 / 8 = 12.5.
  return support::DctBasis(size)[k][x] * std::sqrt(1.0 * size / coded) * softening;
}

// Decodes one row of macroblocks whose coefficients are all random. Calls check(plane,
// coefficients, samples) for each block.
void ForEachDenseBlock(int mode, int level, int columns, Random& random, auto check) {
  Slice slice(mode, level, columns, 1);
  slice.Write([&](SliceWriter& writer, int macroblock, int block) {
    std::vector<int> levels(CoefficientShape(mode, level, kMacroblock[block]).Size());
    // The ideal transform does not clamp, so the levels are kept small enough for the samples to
    // stay inside their range.
    for (int& value : levels) value = random.Int(-600, 600);
    // Only the differences after the first macroblock are cut down, to at most 37, which slows the
    // drift of the DC over a long row.
    if (macroblock > 0) levels[0] /= 16;  // the differences add up
    writer.PutBlock(kMacroblock[block], levels);
  });
  const Decoded decoded = slice.Decode(kDecodeSamples);
  // In mode 0 the samples of each level come from the full set of coefficients, while the packed
  // record of a low level may hold fewer. The level is therefore changed, but only after the
  // samples were decoded.
  if (mode == 0) slice.level = 0;
  const std::vector<int16_t> records = slice.Decode(kDecodePackedCoefficients).luma;

  auto next = records.begin();
  for (int i = 0; i < 4 * columns && !testing::Test::HasFailure(); ++i) {
    // Luma has two blocks per macroblock and each chroma plane one: luma block 1 of macroblock 3
    // is column 7, and its chroma blocks are column 3.
    const int block = i % 4, column = block < 2 ? i / 4 * 2 + block : i / 4;
    const Plane plane = kMacroblock[block];
    const BlockShape shape = SampleShape(mode, level, plane);
    const auto& rows = block < 2 ? decoded.luma : block == 2 ? decoded.chroma1 : decoded.chroma2;
    std::vector<int> samples;
    // The slice is one macroblock row high, so the plane's size divided by the block's height is
    // the distance between rows.
    for (size_t at = column * shape.width; at < rows.size(); at += rows.size() / shape.height) {
      samples.insert(samples.end(), &rows[at], &rows[at] + shape.width);
    }
    const auto first = std::exchange(next, next + CoefficientShape(mode, level, plane).Size());
    check(plane, std::vector(first, next), samples);
  }
}

TEST_P(EveryModeAndLevel, SamplesAreTheCosineTransformOfTheCoefficients) {
  ForEachDenseBlock(mode, level, 1, random,
                    [&](Plane plane, const auto& coefficients, const auto& samples) {
                      const BlockShape in = CoefficientShape(mode, level, plane),
                                       out = SampleShape(mode, level, plane);
                      for (int i = 0; i < out.Size(); ++i) {
                        double ideal = plane == Plane::kLuma ? 2048 : 0;
                        for (int k = 0; k < in.Size(); ++k) {
                          // Coefficients are stored column by column: in a block 8 high, k = 10 is
                          // horizontal frequency 1 and vertical frequency 2. Samples run row by
                          // row instead, hence the swapped division and remainder.
                          ideal += coefficients[k] *
                                   IdealResponse(mode, level, plane, &BlockShape::width,
                                                 k / in.height, i % out.width) *
                                   IdealResponse(mode, level, plane, &BlockShape::height,
                                                 k % in.height, i / out.width);
                        }
                        // Rounding to whole samples accounts for 0.5, which leaves the arithmetic
                        // an error of 0.005.
                        ASSERT_NEAR(samples[i], ideal, 0.505) << "sample " << i;
                      }
                    });
}

// A sum taken in another order moves only about one sample in 20000.
TEST_P(EveryModeAndLevel, TransformsRoundAsTheModelDoes) {
  constexpr int kColumns = 1000;
  // The smallest blocks count as four samples, which limits the passes: a block of one sample
  // takes 19 passes of 1000 columns in place of 75.
  const int size = std::max(SampleShape(mode, level, Plane::kLuma).Size(), 4);
  // At one sample in 20000, 150000 samples would show a changed order of summing about seven
  // times.
  for (int samplesSeen = 0; samplesSeen < 150000; samplesSeen += 2 * kColumns * size) {
    ForEachDenseBlock(mode, level, kColumns, random,
                      [&](Plane plane, const auto& coefficients, const auto& samples) {
                        ASSERT_EQ(samples,
                                  model::InverseTransform(mode, level, plane, coefficients));
                      });
  }
}

TEST_P(EveryModeAndLevel, BitsThatAreNoCodeWordFailTheSliceAfterTheirMacroblock) {
  // `dc` says where the digits go: in place of a block's DC code, or after a valid DC, where the
  // next AC code is expected.
  const struct {
    bool dc;
    std::string_view digits;
  } kPatterns[] = {{true, "1111110"},
                   {true, "1111111111111"},
                   {false, "1111111110000010"},
                   {false, "1111111110000011"},
                   {false, "1111111111111111"}};
  for (const auto& pattern : kPatterns) {
    Slice slice(mode, level, 3, 1);
    slice.Write([&](SliceWriter& writer, int macroblock, int block) {
      // Only the first block of the middle macroblock is broken, so there is a sound macroblock
      // before it and one after it.
      if (macroblock != 1 || block != 0) return PutDcOnly(writer, block, 1);
      if (!pattern.dc) writer.BeginBlock(Plane::kLuma, 1);
      writer.PutBits(ParseCodeWord(pattern.digits).bits, static_cast<int>(pattern.digits.size()));
    });
    slice.substreams[0].resize(200, 0x28);  // plenty to read, so that it is no overrun
    const Decoded decoded = slice.Decode(kDecodePackedCoefficients);
    EXPECT_FALSE(decoded.ok) << pattern.digits;
    EXPECT_EQ(decoded.luma[0], 1);
    // The last record belongs to the third macroblock and must still hold the fill, as decoding
    // stops before it. The record of the broken macroblock itself is not checked.
    EXPECT_THAT(std::vector(decoded.luma.end() - support::PackedRecordSize(mode, level),
                            decoded.luma.end()),
                Each(kUntouched));
  }
}

TEST_P(EveryModeAndLevel, AFieldPastTheEndFailsOnlyIfAMacroblockFollows) {
  for (const int columns : {1, 2}) {
    Slice slice(mode, level, 1, 1);
    slice.Write([](SliceWriter& writer, int, int block) { PutDcOnly(writer, block, 0); });
    ASSERT_EQ(slice.substreams[0].size(), 3u);  // the last code ends on the last bit
    // The width and the column count are changed after `Write`, so the stream holds one macroblock
    // and no field. The 8 field bits lie wholly past the end, and with two columns so does the
    // second macroblock.
    slice.job.FieldWidth = 8;
    slice.job.MacroblocksPerRow = slice.job.EntriesPerRow = static_cast<uint16_t>(columns);
    EXPECT_EQ(slice.Decode(kDecodePackedCoefficients).ok, columns == 1);
  }
}

TEST(SliceDecoder, AnOverrunInOnlyTheFirstBlockFailsTheSlice) {
  for (const int mode : {1, 2, 3}) {
    for (const int slot : {1, 2, 3}) {
      Slice slice(mode, 0, 1, 1);
      slice.Write([&](SliceWriter& writer, int, int block) {
        // Block 0 has 64 levels, which spread over the substreams, while the other blocks have a
        // DC alone. Dropping a slot's last byte therefore hits block 0, and the overrun has to be
        // remembered until the slice ends.
        writer.PutBlock(kMacroblock[block], std::vector(block == 0 ? 64 : 1, 100));
      });
      slice.substreams[slot].pop_back();
      EXPECT_FALSE(slice.Decode(kDecodeSamples).ok) << mode << " " << slot;
      EXPECT_FALSE(slice.Decode(kDecodePackedCoefficients).ok) << mode << " " << slot;
    }
  }
}

TEST(SliceDecoder, ADcThatAddsUpToTheOverrunSentinelIsNoFailure) {
  // The sum needs 65539 luma blocks: 65538 differences of 32767 make 2147483646, and one more of 1
  // reaches INT32_MAX. At two blocks per column, 32769 columns would be one block short.
  constexpr int kColumns = 32770;
  Slice slice(1, 3, kColumns, 1);
  int64_t left = INT32_MAX;
  slice.Write([&](SliceWriter& writer, int, int block) {
    const int64_t difference = block < 2 ? std::min<int64_t>(left, 32767) : 0;
    left -= difference;
    PutDcOnly(writer, block, static_cast<int>(difference));
  });
  ASSERT_EQ(left, 0);
  EXPECT_TRUE(slice.Decode(kDecodePackedCoefficients).ok);
}

TEST(SliceDecoder, Mode1Level3StaysInStepThroughTheCodesOfTheFirstSubstream) {
  Slice slice(1, 3, 2, 1);
  slice.Write([](SliceWriter& writer, int, int block) {
    writer.PutBlock(kMacroblock[block], std::vector{10 + block, 7, -7, 7, -7, 7});
  });
  // Each block's first level is a DC difference, so luma runs 10, 10 + 11 = 21, 31, 42 and the
  // chroma planes double to 24 and 26. The AC codes are not output, but skipping them wrongly
  // would upset the later values.
  EXPECT_THAT(slice.Decode(kDecodePackedCoefficients).luma,
              ElementsAre(10, 21, 12, 13, 31, 42, 24, 26));
}

TEST(SliceDecoder, KnownSamples) {
  // In luma, a DC of mode 0 adds an eighth of its value to 2048: 3 gives 2048.375, so 2048, and 4
  // gives 2048.5, which rounds up to 2049. The cases with huge values show the clamping, as with
  // -8 * 2050, which would be -2 and becomes 0.
  const struct {
    int mode, level, block, position, value;
    std::vector<int> firstRow;
  } kCases[] = {
      {0, 0, 0, 0, 3, {2048}},
      {0, 0, 0, 0, 4, {2049}},
      {0, 0, 0, 1, 100, {2065, 2063, 2058, 2051, 2045, 2038, 2033, 2031}},
      {0, 0, 2, 0, -100, {-18}},
      {0, 1, 2, 0, -32767, {-2047}},
      {0, 2, 2, 0, -32767, {-2048}},
      {0, 3, 0, 0, -8 * 2050, {0}},
      {1, 0, 0, 1, 200, {2083, 2077, 2068, 2055, 2041, 2028, 2019, 2013}},
      {1, 0, 2, 1, 100, {25, 21, 14, 5, -5, -14, -21, -25}},
      {1, 3, 0, 0, 100, {2061}},
      {1, 3, 2, 0, 100, {18}},
      {2, 0, 0, 0, 32767, {4095}},
      {2, 0, 0, 1, 100, {2060, 2059, 2057, 2055, 2053, 2050, 2046, 2043, 2041, 2039, 2037, 2036}},
      {2, 0, 2, 1, 100, {17, 15, 13, 10, 6, 2, -2, -6, -10, -13, -15, -17}},
      {3, 0, 0, 1, 100, {2065, 2063, 2061, 2058, 2054, 2050, 2046, 2042, 2038, 2035, 2033, 2031}},
  };
  for (const auto& c : kCases) {
    Slice slice(c.mode, c.level, 1, 1);
    slice.Write([&](SliceWriter& writer, int, int block) {
      std::vector<int> levels(2);
      // One coefficient of one block is set, by its place in the scan, and the other blocks stay
      // at zero.
      if (block == c.block) levels[c.position] = c.value;
      writer.PutBlock(kMacroblock[block], levels);
    });
    Decoded decoded = slice.Decode(kDecodeSamples);
    std::vector<int16_t>& samples = c.block == 0 ? decoded.luma : decoded.chroma1;
    // Cuts the plane down to the samples listed, which start at its first row.
    samples.resize(c.firstRow.size());
    EXPECT_THAT(samples, ElementsAreArray(c.firstRow)) << "case " << &c - kCases;
  }
}

TEST(SliceDecoder, KnownBitsFactorsAndGeneratorStep) {
  Slice slice(0, 0, 1, 1);
  // DC 011 01 is -2; 00 1 and 00 0 are levels 1 and -1; 1010 ends a block. Then three empty blocks
  // and the field 10110.
  slice.substreams[0] = {0b01101001, 0b00010100, 0b01010001, 0b01000101, 0b01011000};
  slice.job.FieldWidth = 5;
  // 3 << 15 is a factor of 1.5. Level 1 becomes 1.5 and rounds to 2, and level -1 becomes -1.5 and
  // rounds to -1, so halves go upwards. The DC keeps its factor of 1, and the empty second block
  // at index 64 repeats it.
  slice.tables.LumaFactorsQ16[8] = slice.tables.LumaFactorsQ16[1] = 3 << 15;
  const Decoded decoded = slice.Decode(kDecodeCoefficientPlanes);
  EXPECT_TRUE(decoded.ok);
  EXPECT_THAT((std::array{decoded.luma[0], decoded.luma[8], decoded.luma[1], decoded.luma[64]}),
              ElementsAre(-2, 2, -1, -2));
  EXPECT_THAT(decoded.fields, ElementsAre(22));

  // Even a slice without rows moves the generator one step, and reads no substream. From {1, 2}
  // the step mixes in 1 ^ 2 = 3, which gives both expected words.
  slice.job.MacroblockRows = 0;
  slice.job.RandomState = {1, 2};
  slice.loadedSubstreams = 0;
  EXPECT_THAT(slice.Decode(kDecodeSamples).randomState,
              ElementsAre(1ull << 55 ^ 3 ^ 3 << 14, 3ull << 36));
}

// The steps of the noise generator from `from` to `to`, or -1 if there are more than `limit`.
int StepsBetween(RandomState from, std::array<uint64_t, 2> to, int limit) {
  for (int steps = 0; steps <= limit; ++steps) {
    // Comparing before stepping lets equal states count as 0 steps, and the inclusive bound still
    // finds a state exactly `limit` steps away.
    if (from.s0 == to[0] && from.s1 == to[1]) return steps;
    from = model::NextRandomState(from);
  }
  return -1;
}

TEST(SliceDecoder, WhichPlanesTakeNoiseAndHowFarTheGeneratorMoves) {
  // [mode][level]: whether luma and both chroma planes take noise, and the steps per macroblock.
  const struct {
    bool luma, chroma;
    int steps;
  } kNoise[kDecodeModes][kResolutionLevels] = {
      {{true, true, 10}, {true, true, 10}, {true, true, 10}, {false, true, 6}},
      {{true, true, 20}, {true, true, 20}, {true, true, 12}, {false, false, 0}},
      {{true, true, 20}, {true, true, 20}, {true, true, 20}, {true, true, 12}},
      {{false, false, 0}, {true, true, 20}, {true, true, 20}, {true, true, 12}}};
  constexpr int kColumns = 3, kRows = 2;
  constexpr RandomState kSeed = {0x0123456789ABCDEF, 0xFEDCBA9876543210};
  for (int mode = 0; mode < kDecodeModes; ++mode) {
    for (int level = 0; level < kResolutionLevels; ++level) {
      Slice slice(mode, level, kColumns, kRows);
      slice.header.LumaNoiseLevel = slice.header.ChromaNoiseLevel = 6000;
      slice.job.RandomState = kSeed;
      // The blocks are all zero and alike, so a difference between the two decodes can only come
      // from the noise.
      slice.Write([](SliceWriter& writer, int, int block) { PutDcOnly(writer, block, 0); });
      for (const uint8_t output : kOutputs) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << mode << " level " << level << " output " << int{output});
        Decoded decoded[2];
        for (const uint8_t on : {0, 1}) {
          const DecodeSettings settings{.Reserved = {}, .NoiseFillOn = on};
          // The noise setting acts through the tables, so they are prepared anew for each of the
          // two decodes. `decoded` is indexed by the setting, 0 for off and 1 for on.
          GetZenthra()->PrepareDecodeTables(&slice.tables, level, &slice.header, &settings, 0, 0);
          decoded[on] = slice.Decode(output);
        }
        const auto& [off, on] = decoded;
        std::array noisy = {on.luma != off.luma, on.chroma1 != off.chroma1,
                            on.chroma2 != off.chroma2};
        if (output == kDecodePackedCoefficients) {
          noisy = {};
          const size_t record = support::PackedRecordSize(mode, level);
          // At level 3 of mode 0 a record has just one value for each of the two luma blocks,
          // fewer than the block's shape would suggest.
          const size_t luma =
              mode == 0 && level == 3 ? 2 : 2 * CoefficientShape(mode, level, Plane::kLuma).Size();
          for (size_t i = 0; i < on.luma.size(); ++i) {
            const size_t at = i % record;
            // Packed output puts all planes into one buffer, so the plane follows from the place
            // in the record: luma first, then two equal chroma parts. With 128 luma values in a
            // record of 192, the second chroma part starts at 160.
            const int plane = at < luma ? 0 : at < (luma + record) / 2 ? 1 : 2;
            noisy[plane] |= on.luma[i] != off.luma[i];
          }
        }

        const auto& expected = kNoise[mode][level];
        const bool untouched = output == kDecodeCoefficientPlanes && mode != 0;
        EXPECT_THAT(noisy, ElementsAre(expected.luma && !untouched, expected.chroma && !untouched,
                                       expected.chroma && !untouched));
        // One step belongs to the slice and the rest to its six macroblocks: 10 steps each make
        // 61. The count must be the same with noise off, so that the setting does not change the
        // state left for later.
        const int steps = untouched ? 0 : 1 + kColumns * kRows * expected.steps;
        EXPECT_EQ(StepsBetween(kSeed, off.randomState, steps), steps);
        EXPECT_EQ(StepsBetween(kSeed, on.randomState, steps), steps);
      }
    }
  }
}

TEST(SliceDecoder, DeblocksAtAnyStrideAndNeedsClassesOnlyToAdapt) {
  for (const int deblockMode : {0, 1, 3}) {
    Slice slice(1, 0, 1, 2);
    slice.header.FormatBits = static_cast<uint16_t>(deblockMode << 1);
    slice.hasFieldArray = false;
    // The macroblock is 16 samples wide, so an odd stride of 21 leaves a gap and shifts each row's
    // alignment.
    slice.job.LumaRowStride = 21;
    slice.Write([](SliceWriter& writer, int macroblock, int block) {
      // A DC of 8 * n moves the block by n samples, so the upper macroblock lies at 100. The lower
      // one adds a difference of 100 and lies at 200.
      PutDcOnly(writer, block, block != 0 ? 0 : 8 * (macroblock == 0 ? 100 - 2048 : 100));
    });
    const Decoded decoded = slice.Decode(kDecodeSamples);
    const auto at = [&](int row) { return decoded.luma[row * 21 + 15]; };
    // Adaptive modes fail without a field array, yet their samples are written, with the step at
    // the edge left as it was.
    EXPECT_EQ(decoded.ok, deblockMode == 0);
    EXPECT_THAT((std::array{at(6), at(7), at(8), at(9)}), deblockMode == 0
                                                              ? ElementsAre(100, 125, 175, 200)
                                                              : ElementsAre(100, 100, 200, 200));
  }
}

// Pair 0 leaves samples as they are and pair 1 smooths, so a class with one field of 1 smooths
// only the stretch of edge that the field names: of the macroblock in row 1, column 0 of a slice
// whose blocks alternate between two levels.
TEST(SliceDecoder, EachClassFieldPicksThePairOfItsStretch) {
  enum Edge { kAbove, kBetweenBlocks, kRight };
  const struct {
    int variant, bit;
    Edge edge;
    int from, to;  // columns of the edge above, rows of the others, in the macroblock
  } kCases[] = {{1, 6, kAbove, 0, 8},         {1, 2, kAbove, 8, 16},   {1, 4, kBetweenBlocks, 0, 8},
                {1, 0, kRight, 0, 8},         {2, 6, kAbove, 0, 4},    {2, 4, kAbove, 4, 8},
                {2, 14, kAbove, 8, 12},       {2, 12, kAbove, 12, 16}, {2, 2, kBetweenBlocks, 0, 4},
                {2, 0, kBetweenBlocks, 4, 8}, {2, 10, kRight, 0, 4},   {2, 8, kRight, 4, 8}};
  // With three rows, only the middle one has its vertical edges filtered, and with two columns the
  // right edge of column 0 is the last that is. The target is macroblock 2, the first of that row.
  constexpr int kColumns = 2, kRows = 3, kWidth = 16, kHeight = 8, kTarget = kColumns;
  const auto decode = [&](int mode, int variant, uint32_t targetClass) {
    Slice slice(mode, 0, kColumns, kRows);
    // Geometry is 0 here, where deblock mode 1 reads one-byte classes and mode 3 reads two-byte
    // classes.
    slice.header.FormatBits = static_cast<uint16_t>((variant == 1 ? 1 : 3) << 1);
    std::ranges::copy(std::array<DeblockWeightPair, 4>{{{0, 16}, {4, 8}, {0, 16}, {0, 16}}},
                      slice.header.DeblockWeightPairs);
    // Entry size and field width match the variant, so the field written after each macroblock is
    // exactly its class entry.
    slice.job.EntrySize = static_cast<uint8_t>(variant);
    slice.job.FieldWidth = static_cast<uint8_t>(8 * variant);
    int previous = 2048;
    slice.Write([&](SliceWriter& writer, int macroblock, int block) {
      const int level =
          (macroblock / kColumns + 2 * (macroblock % kColumns) + block) % 2 ? 1000 : 3000;
      // The writer takes differences, so the previous level is kept: the first block needs 8 *
      // (3000 - 2048) = 7616, as a DC of zero stands for 2048.
      PutDcOnly(writer, block, block < 2 ? 8 * (level - std::exchange(previous, level)) : 0);
      if (block == 3) writer.PutBits(macroblock == kTarget ? targetClass : 0, 8 * variant);
    });
    const Decoded decoded = slice.Decode(kDecodeSamples);
    EXPECT_TRUE(decoded.ok);
    return decoded.luma;
  };

  // Mode 0 stores its fields a byte apart, as variant 1 reads its classes.
  for (const auto& c : kCases) {
    for (const int mode : {0, 1}) {
      // A field in mode 0 is stored as one byte, which cannot carry a two-byte class.
      if (mode == 0 && c.variant == 2) continue;
      SCOPED_TRACE(testing::Message()
                   << "mode " << mode << ", variant " << c.variant << ", bit " << c.bit);
      const std::vector<int16_t> plain = decode(mode, c.variant, 0),
                                 smoothed = decode(mode, c.variant, 1 << c.bit);
      for (int y = 0; y < kRows * kHeight; ++y) {
        for (int x = 0; x < kColumns * kWidth; ++x) {
          const int edgeX = c.edge == kBetweenBlocks ? kWidth / 2 : kWidth;
          // The filter changes one sample on either side of an edge. The edge above the target
          // lies between rows 7 and 8, and its vertical edges span rows 8 to 15.
          const bool inStretch =
              c.edge == kAbove
                  ? (y == kHeight - 1 || y == kHeight) && x >= c.from && x < c.to
                  : (x == edgeX - 1 || x == edgeX) && y >= kHeight + c.from && y < kHeight + c.to;
          const size_t at = static_cast<size_t>(y * kColumns * kWidth + x);
          EXPECT_EQ(smoothed[at] != plain[at], inStretch) << "row " << y << ", column " << x;
        }
      }
    }
  }
}

// Mode 0 stores a byte for every macroblock, 0 for a field of no bits, before deblocking reads the
// classes. The other modes then store nothing, and deblock with the host's classes: the fixture's
// 0x1B, whose fields of 1 to 3 smooth where those of 0 do not.
TEST(SliceDecoder, OnlyMode0StoresFieldsOfNoBitsOverTheHostsClasses) {
  for (const int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    const auto decode = [&](int fieldWidth, uint32_t field) {
      Slice slice(mode, 0, 3, 3);
      support::SetPitches(slice.job, mode, 0, 1);  // a byte after each row that is no entry
      // Clears bits 1 and 2 and then sets deblock mode 1, whose classes are one byte each.
      slice.header.FormatBits = static_cast<uint16_t>((slice.header.FormatBits & ~6) | 1 << 1);
      std::ranges::copy(std::array<DeblockWeightPair, 4>{{{0, 16}, {4, 8}, {4, 8}, {4, 8}}},
                        slice.header.DeblockWeightPairs);
      slice.job.FieldWidth = static_cast<uint8_t>(fieldWidth);
      int previous = 2048;
      slice.Write([&](SliceWriter& writer, int macroblock, int block) {
        const int level = (macroblock / 3 + block) % 2 ? 1500 : 2500;
        PutDcOnly(writer, block, block < 2 ? 8 * (level - std::exchange(previous, level)) : 0);
        if (block == 3) writer.PutBits(field, fieldWidth);
      });
      const Decoded decoded = slice.Decode(kDecodeSamples);
      EXPECT_TRUE(decoded.ok);
      return decoded;
    };
    // Three decodes of the same picture: no field bits, a stored class of 0 that smooths nothing,
    // and the class that the buffer is filled with anyway.
    const Decoded none = decode(0, 0), zeros = decode(8, 0), hosts = decode(8, 0x1B);
    // If these two agreed, the last check could not tell which classes were used.
    ASSERT_NE(zeros.luma, hosts.luma);
    if (mode == 0) {
      // Rows of three entries are four bytes apart. The gap bytes keep the fill, and there is none
      // after the last row, which makes 11 bytes.
      EXPECT_THAT(none.fields, ElementsAre(0, 0, 0, 0x1B, 0, 0, 0, 0x1B, 0, 0, 0));
    } else {
      EXPECT_THAT(none.fields, Each(0x1B));
    }
    EXPECT_EQ(none.luma, (mode == 0 ? zeros : hosts).luma);
  }
}

}  // namespace
}  // namespace zenthra::test
