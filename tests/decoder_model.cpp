/*
 * Decodes a slice in the plainest way, one bit and one coefficient at a time, as a model of the
 * decoder's results. `DecodeSlice` builds a `SliceModel`, whose constructor assigns the substreams
 * to slots. `Decode` then goes through the macroblocks in order: it fills the four blocks with
 * noise, decodes coefficients over it, stores samples or coefficients, and reads the macroblock's
 * field. Slot positions, DC predictors and the random state carry over from one macroblock to the
 * next, so none can be decoded on its own. Deblocking runs last, since it needs all samples and
 * fields of the slice.
 */
#include "tests/decoder_model.h"

#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "tables/code_words.h"
#include "tables/scans.h"

namespace zenthra::model {
namespace {

using Block = std::vector<int16_t>;
using Macroblock = std::array<Block, 4>;

Plane PlaneOf(int block) { return block < 2 ? Plane::kLuma : Plane::kChroma; }

// `run` counts the coefficients skipped before this one and `size` is the number of amplitude bits
// that follow. In the AC code, zero for both ends the block.
struct Symbol {
  int run, size;
};
// By length and bits.
using Code = std::map<std::pair<int, uint32_t>, Symbol>;

// A word's place in `kDcPrefixes` is its size. The length is part of the key because words such as
// 1 and 01 have the same value.
const Code kDcCode = [] {
  Code code;
  for (int size = 0; const CodeWord word : kDcPrefixes)
    code[{word.length, word.bits}] = {0, size++};
  return code;
}();

const Code kAcCode = [] {
  Code code;
  for (int run = 0; run <= kMaxRun; ++run) {
    for (int size = 0; const CodeWord word : kAcPrefixes[run])
      code[{word.length, word.bits}] = {run, size++};
  }
  return code;
}();

struct Substream {
  std::span<const uint8_t> bytes;
  size_t position = 0;

  // Ending exactly on the last bit is no overrun, so a substream may be used up completely.
  bool Overrun() const { return position > 8 * bytes.size(); }

  // Reads the highest bit of each byte first: 3 bits of 0xA0 give 5. Past the end it supplies
  // zeros but still advances, which is how `Overrun` notices.
  uint32_t Take(int count) {
    uint32_t bits = 0;
    for (; count > 0; --count, ++position) {
      bits = bits << 1 |
             (position / 8 < bytes.size() ? bytes[position / 8] >> (7 - position % 8) & 1 : 0);
    }
    return bits;
  }

  int TakeAmplitude(int size) {
    const int bits = static_cast<int>(Take(size));
    // A leading 1 marks a positive value and a leading 0 a negative one: with size 3, 101 is 5 and
    // 010 is 2 - 7 = -5. Size 0 is tested first, as it would shift by -1.
    return size == 0 || bits >> (size - 1) ? bits : bits - ((1 << size) - 1);
  }

  // Bits that are no code word count as an overrun.
  Symbol TakeSymbol(const Code& code) {
    uint32_t bits = 0;
    for (int length = 1; length <= 18; ++length) {
      bits = bits << 1 | Take(1);
      if (const auto found = code.find({length, bits}); found != code.end()) return found->second;
    }
    // With the 18 bits already taken, this puts the position past the end for a substream of any
    // length. The empty symbol returned looks like an end of block, so callers must check
    // `Overrun` before they interpret it.
    position += 8 * bytes.size();
    return {};
  }
};

// One noisy coefficient: its frequencies, its random byte and its entry of `NoiseAmplitude`.
struct NoiseCell {
  int u, v, byte, amplitude;
};
using NoiseCells = std::vector<NoiseCell>;

// `grid` has a string for each u, with two digits and a space for each v.
NoiseCells Cells(std::vector<std::string> grid, int firstByte, auto amplitudeOf) {
  NoiseCells cells;
  for (int u = 0; u < std::ssize(grid); ++u) {
    for (int v = 0; 3 * v < std::ssize(grid[u]); ++v) {
      // Dashes leave the DC coefficient without noise.
      if (grid[u][3 * v] == '-') continue;
      const int byte = std::stoi(grid[u].substr(3 * v, 2));
      cells.push_back({u, v, firstByte + byte, amplitudeOf(byte)});
    }
  }
  return cells;
}

struct MacroblockNoise {
  int steps = 0;
  std::array<NoiseCells, 4> blocks;
};

// Each random step yields 8 bytes, so `steps` times 8 must exceed the highest byte used by a grid:
// 20 steps cover bytes 0 to 159, and the second chroma block reaches 159.
MacroblockNoise NoiseOf(int mode, int level) {
  const auto from = [](int first) { return [=](int byte) { return first + byte; }; };
  if (mode == 0) {
    const auto luma = [&](int firstByte) {
      return Cells({"-- 31 23 29 22 30", "00 01 02 03 04 05", "08 09 10 11 12 13",
                    "16 17 18 19 20 21", "24 25 26 27 28", "06 14 07 15"},
                   firstByte, from(96));
    };
    // At level 3 there is no luma noise, and chroma starts at byte 32 instead of 64, so 6 steps
    // suffice.
    const int first = level == 3 ? 32 : 64;
    const NoiseCells chroma1 = Cells({"-- 01", "04 05", "02 03", "06"}, first, from(128));
    const NoiseCells chroma2 = Cells({"-- 09", "12 13", "10 11", "14"}, first, from(128));
    if (level == 3) return {6, {{{}, {}, chroma1, chroma2}}};
    return {10, {luma(0), luma(32), chroma1, chroma2}};
  }

  const int width = CoefficientShape(mode, level, Plane::kLuma).width;
  // No steps means that the macroblocks do not advance the random state at all.
  if (width == 1 || (mode == 3 && level == 0)) return {};
  if (width == 2) {
    return {12,
            {Cells({"-- 01", "02 03"}, 0, from(144)), Cells({"-- 13", "14 15"}, 0, from(144)),
             NoiseCells{{1, 0, 65, 33}}, NoiseCells{{1, 0, 66, 34}}}};
  }
  const auto luma = [&](int firstByte) {
    return Cells(
        {"-- 01 02 03 04 05 06 07 08", "12 13 14 15 00 17 20 21 22", "24 25 26 27 28 29 30 31 23",
         "16 09 10 11 40 41 42 43", "32 33 34 35 36 37 38 39", "44 45 46 47 18 19 48",
         "56 57 58 59 60 61 62", "49 50 51 52 63", "53 54 55"},
        firstByte, from(144));
  };
  const auto chroma = [&](int plane) {
    if (width == 12)
      return Cells({"-- 01 02", "03 04 08", "09 10", "05 06", "11", "12"}, 128 + 16 * plane,
                   from(128));
    // At this width both chroma blocks use the same random bytes, as the plane does not shift the
    // first byte.
    if (width == 8) {
      return Cells({"-- 01 02", "03 04 05", "08 09", "10 11", "22", "23"}, 128,
                   [](int byte) { return 128 + byte % 16; });
    }
    return Cells({"-- 01", "02 03", "12 13", "14 15"}, 128 + 16 * plane,
                 [](int byte) { return 32 + byte % 8; });
  };
  return {20, {luma(0), luma(64), chroma(0), chroma(1)}};
}

class SliceModel {
 public:
  SliceModel(uint8_t output, int level, SliceJob& job, const DecodeTables& tables,
             const uint8_t* bitstream)
      : output_(output), mode_(job.Header->DecodeMode), level_(level), job_(job), tables_(tables) {
    // Empty substreams take no slot, so later ones move down: sizes 10, 0, 5, 0 fill slots 0 and
    // 1. A slot left empty overruns on its first read.
    for (int i = 0, slot = 0; i < (mode_ == 0 ? 1 : 4); ++i) {
      if (job.SubstreamSizes[i] != 0)
        slots_[slot++].bytes = {bitstream + job.SubstreamOffsets[i], job.SubstreamSizes[i]};
    }
    for (int b = 0; b < 4; ++b) blocks_[b].resize(Shape(b).Size());
  }

  bool Decode() {
    // Coefficient planes exist for mode 0 alone; other modes succeed without reading bits or
    // advancing the random state.
    if (output_ == kDecodeCoefficientPlanes && mode_ != 0) return true;
    // The first output of each slice is discarded, and the noise starts with the second.
    NextRandom();
    int32_t predictors[3] = {};
    for (int row = 0; row < job_.MacroblockRows; ++row) {
      for (int column = 0; column < job_.MacroblocksPerRow; ++column) {
        FillNoise();
        bool intact = true;
        for (int b = 0; b < 4; ++b) {
          // Both luma blocks share predictor 0, and each chroma plane has its own. They are not
          // reset between rows.
          int32_t& predictor = predictors[std::max(b - 1, 0)];
          const std::optional<int32_t> dc = DecodeBlock(b, predictor);
          // After a failed block the rest of the macroblock is still decoded, so a failure in the
          // first luma block makes the second predict from INT32_MAX.
          predictor = dc.value_or(INT32_MAX);
          intact &= dc.has_value();
        }
        // A damaged macroblock is stored before the slice fails, so its output holds noise and
        // whatever was decoded.
        output_ == kDecodeSamples ? StoreSamples(row, column)
                                  : StoreCoefficients(row, column, intact);
        if (!intact) return false;
        // The bits are consumed even when the field is not kept, because the next macroblock's DC
        // follows in the same slot.
        StoreField(row, column, slots_[0].Take(job_.FieldWidth));
      }
    }
    return output_ != kDecodeSamples || !StoresField() || Deblock();
  }

 private:
  BlockShape Shape(int block) const { return CoefficientShape(mode_, level_, PlaneOf(block)); }
  bool StoresField() const { return level_ == 0 || (level_ == 1 && mode_ >= 2); }
  bool LumaDcOnly() const { return mode_ == 0 && level_ == 3; }

  uint64_t NextRandom() {
    const uint64_t output = job_.RandomState.s0 + job_.RandomState.s1;
    // The state lives in the job, so the caller sees it advanced after the slice.
    job_.RandomState = NextRandomState(job_.RandomState);
    return output;
  }

  void FillNoise() {
    std::vector<uint8_t> bytes;
    for (int step = 0; step < noise_.steps; ++step) {
      const uint64_t output = NextRandom();
      for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(output >> 8 * i));
    }
    // At level 3 of mode 0 the luma blocks are not cleared; their one stored value is guarded by
    // `hasDc_`.
    for (int b = LumaDcOnly() ? 2 : 0; b < 4; ++b) {
      std::ranges::fill(blocks_[b], 0);
      for (const NoiseCell& cell : noise_.blocks[b]) {
        // One grid serves blocks of several sizes, so cells outside this block are dropped.
        if (cell.u >= Shape(b).width || cell.v >= Shape(b).height) continue;
        // Folds 0 to 63 into 0 to 26, and at most one subtraction applies: 60 becomes 3, 50
        // becomes 5 and 30 becomes 3. Values 1 to 6 each have four sources and so are the most
        // frequent.
        int x = bytes[cell.byte] & 63;
        if (x >= 58) x -= 57;
        if (x >= 46) x -= 45;
        if (x >= 27) x -= 27;
        if (bytes[cell.byte] >= 128) x = -x;
        // Amplitudes above 32767 turn negative here: 44057 becomes -21479 and flips the sign of
        // the noise.
        const auto amplitude =
            static_cast<int16_t>(tables_.NoiseAmplitude[cell.amplitude / 8][cell.amplitude % 8]);
        blocks_[b][Shape(b).IndexOf(cell.u, cell.v)] =
            static_cast<int16_t>(((b < 2 ? 32 : 16) * x * amplitude + 16384) >> 15);
      }
    }
  }

  // Gives the slot of the next symbol from the scan position `p` reached last. It must be asked
  // again after each symbol, since a block moves from slot to slot as `p` grows.
  int SlotAfter(int block, int p) const {
    if (mode_ == 0) return 0;
    if (block < 2) return p <= 2 ? 0 : p <= 14 ? 1 : p <= (mode_ == 1 ? 30 : 62) ? 2 : 3;
    return p == 0 ? 0 : p <= 6 ? 1 : p <= (mode_ == 1 ? 14 : 30) ? 2 : 3;
  }

  // Returns the unscaled DC, which predicts the next block of the plane, or nothing if a substream
  // runs out.
  std::optional<int32_t> DecodeBlock(int block, int32_t predictor) {
    const Scan scan = MakeScan(mode_, level_, PlaneOf(block));
    const auto store = [&](int into, int p, int64_t level) {
      const int64_t factor =
          (block < 2 ? tables_.LumaFactorsQ16 : tables_.ChromaFactorsQ16)[scan[p]];
      // Replaces the noise at this position and rounds to nearest: level 3 with factor 16.5 is
      // 49.5 and becomes 50.
      blocks_[into][scan[p]] = static_cast<int16_t>((level * factor + 32768) >> 16);
    };

    const Symbol first = slots_[0].TakeSymbol(kDcCode);
    // This is checked before the amplitude is read. If the amplitude overruns, the DC still counts
    // as present, and the first AC symbol, also from slot 0, reports the failure.
    hasDc_[block] = !slots_[0].Overrun();
    if (!hasDc_[block]) return std::nullopt;
    // The sum is taken in 64 bits and wraps to 32, since the predictor may be INT32_MAX.
    const auto dc = static_cast<int32_t>(int64_t{predictor} + slots_[0].TakeAmplitude(first.size));
    store(block, 0, dc);

    const int size = Shape(block).Size();
    // Here a chroma run past the end of the block continues in the other chroma block.
    const bool paired = output_ == kDecodeSamples && mode_ == 0 && level_ <= 1 && block >= 2;
    for (int p = 0, into = block;;) {
      Substream& in = slots_[SlotAfter(block, p)];
      const Symbol symbol = in.TakeSymbol(kAcCode);
      const int level = in.TakeAmplitude(symbol.size);
      if (in.Overrun()) return std::nullopt;
      if (symbol.run == 0 && symbol.size == 0) return dc;
      p += symbol.run + 1;

      // A block of one coefficient has no room for AC, but the symbols in slot 0 must still be
      // consumed to reach the next DC. Later slots are left unread.
      if (size == 1) {
        if (SlotAfter(block, p) != 0) return dc;
        continue;
      }
      if (p >= size) {
        if (mode_ != 0) return dc;
        // In mode 0 positions wrap around: with 64 coefficients, position 66 becomes 2. `5 - into`
        // swaps blocks 2 and 3.
        p -= size;
        if (paired) into = 5 - into;
      }
      const bool kept =
          !LumaDcOnly() || (block >= 2 && (p == 0 || p == 1 || p == 3 || p == 11 || p == 13));
      // A level of 0 just skips ahead and leaves the noise at that position.
      if (level != 0 && kept) store(into, p, level);
      // Reaching the last position ends these blocks without an end symbol; in the other cases one
      // more symbol is read.
      if (mode_ >= 2 && level_ > 0 && p == size - 1) return dc;
    }
  }

  int16_t* Out(int block) const {
    return static_cast<int16_t*>(block < 2    ? job_.LumaOut
                                 : block == 2 ? job_.Chroma1Out
                                              : job_.Chroma2Out);
  }

  void StoreSamples(int row, int column) {
    for (int b = 0; b < 4; ++b) {
      const BlockShape shape = SampleShape(mode_, level_, PlaneOf(b));
      const int stride = b < 2 ? job_.LumaRowStride : job_.ChromaRowStride;
      // A macroblock is two luma blocks wide and one high: with 8-sample blocks, block 1 of column
      // 3 starts at x = 56.
      int16_t* out =
          Out(b) + row * shape.height * stride + (b < 2 ? 2 * column + b : column) * shape.width;
      for (int i = 0; const int sample : InverseTransform(mode_, level_, PlaneOf(b), blocks_[b])) {
        out[i / shape.width * stride + i % shape.width] = static_cast<int16_t>(sample);
        ++i;
      }
    }
  }

  void StoreCoefficients(int row, int column, bool intact) {
    const bool packed = output_ == kDecodePackedCoefficients;
    // The 12 values are one DC for each luma block and five coefficients for each chroma block.
    const int recordSize = LumaDcOnly() ? 12 : 2 * (Shape(0).Size() + Shape(2).Size());
    int16_t* next = Out(0) + (packed ? (row * job_.EntriesPerRow + column) * recordSize : 0);
    for (int b = 0; b < 4; ++b) {
      if (!packed) {
        next = Out(b) + (b < 2 ? row * 8 * job_.LumaCoeffAdvance + column * 128 + b * 64
                               : row * 4 * job_.ChromaCoeffAdvance + column * 32);
      }
      if (LumaDcOnly() && b < 2) {
        // Without a DC the old output value stays, but its place in the record is still skipped.
        if (hasDc_[b]) *next = blocks_[b][0];
        ++next;
      } else if (LumaDcOnly() && packed) {
        if (!intact) return;
        for (const int index : {0, 4, 12, 20, 28}) *next++ = blocks_[b][index];
      } else {
        next = std::ranges::copy(blocks_[b], next).out;
      }
    }
  }

  void StoreField(int row, int column, uint32_t field) {
    if (!StoresField() || job_.MacroblockBytes == nullptr) return;
    uint8_t* entries = job_.MacroblockBytes + row * job_.EntrySize * job_.EntriesPerRow;
    if (mode_ == 0) entries[column] = static_cast<uint8_t>(field);
    // Copies the first `EntrySize` bytes of the 32-bit field, so the size must not exceed 4.
    if (mode_ != 0 && job_.FieldWidth != 0)
      std::memcpy(entries + column * job_.EntrySize, &field, job_.EntrySize);
  }

  bool Deblock() {
    const int bits = job_.Header->FormatBits;
    // The bytes of an entry, rounded up from 4 bits per unit, or 8 with geometry 1: a value of 2
    // gives 1 byte, or 2 bytes with geometry 1.
    const int variant = ((4 * (bits >> 1 & 3) << ((bits >> 3 & 3) == 1)) + 7) >> 3;
    const int rows = job_.MacroblockRows, columns = job_.MacroblocksPerRow,
              stride = job_.LumaRowStride;
    // A missing entry array matters only if there is a row edge to filter; a single row of
    // macroblocks succeeds without it.
    if (variant != 0 && rows >= 2 && columns >= 1 && job_.MacroblockBytes == nullptr) return false;

    // `side` is the left or right block; `half` the first or second half of the stretch.
    const auto weights = [&](int row, int column, bool rowEdge, int side, int half) {
      if (variant == 0) return DeblockWeightPair{4, 8};
      const uint8_t* entry = job_.MacroblockBytes + variant * (row * job_.EntriesPerRow + column);
      // A one-byte entry has a 2-bit index for each side and edge direction and ignores `half`.
      // Larger entries have a byte for each side, with separate indices for the two halves.
      const int field = variant == 1 ? entry[0] >> ((rowEdge ? 6 : 4) - 4 * side)
                                     : entry[side] >> ((rowEdge ? 6 : 2) - 2 * half);
      return job_.Header->DeblockWeightPairs[field & 3];
    };
    const auto [width, height] = SampleShape(mode_, level_, Plane::kLuma);
    auto* luma = static_cast<uint16_t*>(job_.LumaOut);

    // All row edges come before the column edges, which therefore read filtered samples near the
    // corners. The weights are those of the macroblock below the edge.
    for (int row = 1; row < rows; ++row) {
      for (int x = 0; x < 2 * width * columns; ++x) {
        FilterRowEdge(luma + row * height * stride + x, stride,
                      weights(row, x / (2 * width), true, x / width % 2, x % width >= width / 2));
      }
    }
    // The first and last macroblock rows are left out, and so is the edge inside the last
    // macroblock: 3 columns have edges at 1 to 4 block widths. The weights come from the block on
    // the left.
    for (int y = height; y < (rows - 1) * height; ++y) {
      for (int block = 0; block < 2 * (columns - 1); ++block) {
        const auto [n, c] =
            weights(y / height, block / 2, false, block % 2, y % height >= height / 2);
        int16_t* s = Out(0) + y * stride + (block + 1) * width;
        // Kept aside until `s[0]` is done, because both results need the unfiltered samples.
        // Unlike the shift in `FilterRowEdge`, the division rounds toward zero.
        const int left = (n * (s[-2] + s[0]) + c * s[-1]) / 16;
        s[0] = static_cast<int16_t>((n * (s[-1] + s[1]) + c * s[0]) / 16);
        s[-1] = static_cast<int16_t>(left);
      }
    }
    return true;
  }

  const uint8_t output_;
  const int mode_, level_;
  SliceJob& job_;
  const DecodeTables& tables_;
  // Has to be declared after `mode_` and `level_`, which its initializer reads.
  const MacroblockNoise noise_ = NoiseOf(mode_, level_);
  Substream slots_[4];
  Macroblock blocks_;
  bool hasDc_[4] = {};
};

}  // namespace

// The state step of xoroshiro128+ with the constants 55, 14 and 36.
RandomState NextRandomState(RandomState state) {
  const uint64_t t = state.s0 ^ state.s1;
  return {std::rotl(state.s0, 55) ^ t ^ (t << 14), std::rotl(t, 36)};
}

void FilterRowEdge(uint16_t* below, ptrdiff_t stride, DeblockWeightPair weights) {
  // All four samples are read before either is written. With weights 4 and 8, the samples 0, 0,
  // 160, 160 become 0, 40, 120, 160.
  const int a = below[-2 * stride], b = below[-stride], p = below[0], q = below[stride];
  // The sum is cut to 16 bits before the shift, so results stay within 0 to 4095 and a negative
  // sample, read as a large unsigned one, wraps.
  below[-stride] = static_cast<uint16_t>(weights.Neighbor * (a + p) + weights.Center * b) >> 4;
  below[0] = static_cast<uint16_t>(weights.Neighbor * (b + q) + weights.Center * p) >> 4;
}

bool DecodeSlice(uint8_t output, int level, SliceJob& job, const DecodeTables& tables,
                 const uint8_t* bitstream) {
  return SliceModel(output, level, job, tables, bitstream).Decode();
}

}  // namespace zenthra::model
