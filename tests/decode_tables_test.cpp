/*
 * Checks the tables that `PrepareDecodeTables` derives from a picture header: scaling factors as
 * floats and as 16.16 fixed point, and the amplitudes of the noise. Most tests build a plain
 * header with `Header`, pass it through `Prepare`, and compare the result with numbers computed or
 * listed here. `Prepare` fills the struct with a stale pattern before the call, so an entry left
 * unwritten cannot pass for a zero. The `memcmp` checks end at `NoiseAmplitude` and so cover the
 * members laid out before it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tables/noise_layouts.h"
#include "tests/test_util.h"
#include "zenthra/zenthra.h"

namespace zenthra::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

// Both bytes must be equal, because `memset` in `Prepare` repeats a single byte; an untouched
// 16-bit entry then reads back as this value.
constexpr uint16_t kStale = 0xEEEE;

DecodeTables Prepare(const PictureHeader& header, int level, uint8_t noiseFillOn = 1) {
  const DecodeSettings settings{.Reserved = {}, .NoiseFillOn = noiseFillOn};
  DecodeTables tables;
  std::memset(&tables, kStale & 0xFF, sizeof tables);
  GetZenthra()->PrepareDecodeTables(&tables, level, &header, &settings, 0, 0);
  return tables;
}

// With a luma scale of 1, a chroma scale of 1/2 and no caps.
PictureHeader Header(int mode, int geometry, uint32_t matrixFlags = 0) {
  PictureHeader header{};
  header.DecodeMode = static_cast<uint8_t>(mode);
  header.FormatBits = static_cast<uint16_t>(geometry << 3);
  header.MatrixFlags = matrixFlags;
  header.QualityIndex = 28;
  header.LumaDcCap = header.ChromaDcCap = 65535;
  return header;
}

TEST(DecodeTables, CustomMatricesAreScaledCappedAndTransposed) {
  Random random(1);
  for (int quality = 0; quality < 256; ++quality) {
    auto header = random.Garbage<PictureHeader>();
    header.DecodeMode = 0;
    header.QualityIndex = static_cast<uint8_t>(quality);

    // Starts from zeros, so the byte comparison also demands that factor entries not set below
    // come out as zero.
    DecodeTables expected{};
    const auto set = [](float* floats, int32_t* fixed, int index, double factor) {
      floats[index] = static_cast<float>(factor);
      // Factors from 32768 up do not fit 16.16 in 32 bits. Going through 64 bits keeps the low 32
      // bits of the product instead of converting a double that is out of range.
      fixed[index] = static_cast<int32_t>(static_cast<int64_t>(factor * 65536));
    };
    for (int i = 0; i < 64; ++i) {
      // The header's matrix is stored row by row and the tables column by column: entry 1 (v = 0,
      // u = 1) lands at index 8 for luma and 4 for chroma.
      const int v = i / 8, u = i % 8;
      // The cap limits the DC factor alone, and before the division by 32.
      const auto capped = [&](double factor, int cap) {
        return (i == 0 ? std::min<double>(factor, cap) : factor) / 32;
      };
      set(expected.LumaFactors, expected.LumaFactorsQ16, 8 * u + v,
          capped(header.CustomLumaMatrix[i] * (quality + 4), header.LumaDcCap));
      if (v >= 4) continue;
      // The chroma scale is half the luma scale, rounded up and at least 4: quality 0 gives 4,
      // quality 5 gives 5 and quality 28 gives 16.
      const double chroma =
          capped(header.CustomChromaMatrix[i] * std::max(std::ceil((quality + 4) / 2.0), 4.0),
                 header.ChromaDcCap);
      // The first layout holds two whole 32-entry blocks one after the other; the second
      // alternates them in groups of four, so a column of both is contiguous.
      for (const int copy : {0, 1}) {
        set(expected.ChromaFactors, expected.ChromaFactorsQ16, 32 * copy + 4 * u + v, chroma);
        set(expected.ChromaPairFactors, expected.ChromaPairFactorsQ16, 8 * u + 4 * copy + v,
            chroma);
      }
    }
    const DecodeTables actual = Prepare(header, quality % kResolutionLevels);
    ASSERT_EQ(std::memcmp(&actual, &expected, offsetof(DecodeTables, NoiseAmplitude)), 0)
        << quality;
  }
}

TEST(DecodeTables, BuiltinMatrices) {
  constexpr uint32_t kLumaFlag = 1 << 1, kChromaFlag = 1 << 5;
  const struct {
    int mode, level, geometry;
    uint32_t flags;
    int u, v;
    float luma, chroma;  // the matrices' entries
  } kCases[] = {
      {1, 0, 0, ~(kLumaFlag | kChromaFlag), 7, 3, 33, 33},
      {1, 0, 0, kLumaFlag, 3, 1, 52, 33},
      {1, 0, 0, kChromaFlag, 3, 1, 33, 50},
      {1, 1, 1, kLumaFlag | kChromaFlag, 3, 1, 59, 56},
      {2, 0, 1, 0, 11, 5, 50, 50},
      {2, 0, 1, kLumaFlag | kChromaFlag, 8, 2, 96, 120},
      {2, 3, 2, kLumaFlag | kChromaFlag, 1, 0, 37, 36},
      {3, 0, 2, 0, 11, 5, 35, 35},
      {3, 0, 2, kLumaFlag | kChromaFlag, 5, 4, 87, 83},
  };
  for (const auto& c : kCases) {
    const DecodeTables tables = Prepare(Header(c.mode, c.geometry, c.flags), c.level);
    const auto index = [&](Plane plane) {
      return CoefficientShape(c.mode, c.level, plane).IndexOf(c.u, c.v);
    };
    // Exact comparison works because these scales are powers of two: 1 for luma and 1/2 for
    // chroma, so an entry of 33 gives 16.5.
    EXPECT_EQ(tables.LumaFactors[index(Plane::kLuma)], c.luma) << "case " << &c - kCases;
    EXPECT_EQ(tables.ChromaFactors[index(Plane::kChroma)], c.chroma / 2) << "case " << &c - kCases;
  }

  // Mode 3 has no vertical frequencies 6 and 7, although its level-1 block has room for them.
  const DecodeTables tall = Prepare(Header(3, 2), 1);
  // Entries 5 to 8 are v = 5, 6 and 7 of the first column and v = 0 of the next.
  EXPECT_THAT(std::vector(tall.LumaFactors + 5, tall.LumaFactors + 9), ElementsAre(35, 0, 0, 35));
}

TEST(DecodeTables, ZeroFactorsByModeLevelAndGeometry) {
  // [mode][level], a character for each geometry: no factor in the blocks is zero (.), all are
  // (0), or only those of luma at vertical frequencies 6 and 7 (6).
  constexpr std::string_view kZeros[kDecodeModes][kResolutionLevels] = {
      {"....", "....", "....", "...."},
      {"..60", "...0", "...0", "...0"},
      {"0.00", "..60", "...0", "...0"},
      {"0..0", "..60", "...0", "...0"}};
  // The same for one block, with ? for any other zeros.
  const auto zeros = [](const float* factors, BlockShape shape) {
    std::string found, tall;
    for (int u = 0; u < shape.width; ++u) {
      for (int v = 0; v < shape.height; ++v) {
        found += factors[shape.IndexOf(u, v)] == 0 ? '0' : '.';
        tall += v >= 6 ? '0' : '.';
      }
    }
    // The all-nonzero test has to come first: in a block of six rows or fewer, `tall` has no zeros
    // either and would match too.
    return found == std::string(found.size(), '.')   ? '.'
           : found == std::string(found.size(), '0') ? '0'
           : found == tall                           ? '6'
                                                     : '?';
  };
  for (int mode = 0; mode < kDecodeModes; ++mode) {
    for (int level = 0; level < kResolutionLevels; ++level) {
      // Which factors are zero must not depend on the matrix flags, so both extremes are held to
      // the same table.
      for (const uint32_t flags : {0u, ~0u}) {
        std::string found;
        for (int geometry = 0; geometry < 4; ++geometry) {
          PictureHeader header = Header(mode, geometry, flags);
          // `Header` leaves the custom matrices at zero, which would make the mode 0 factors zero
          // for an unrelated reason.
          std::ranges::fill(header.CustomLumaMatrix, 1);
          std::ranges::fill(header.CustomChromaMatrix, 1);
          const DecodeTables tables = Prepare(header, level);
          const char luma = zeros(tables.LumaFactors, CoefficientShape(mode, level, Plane::kLuma));
          const char chroma =
              zeros(tables.ChromaFactors, CoefficientShape(mode, level, Plane::kChroma));
          // Chroma has to be all zero exactly when luma is, and free of zeros otherwise, even
          // beside a luma 6. A mismatch gives ?, which is in no row of `kZeros`.
          found += chroma == (luma == '0' ? '0' : '.') ? luma : '?';
        }
        EXPECT_EQ(found, kZeros[mode][level])
            << "mode " << mode << " level " << level << " flags " << flags;
      }
    }
  }
}

TEST(DecodeTables, ASingleChromaFactorIsWrittenTwiceInBothLayouts) {
  const DecodeTables tables = Prepare(Header(1, 0), 3);
  for (const int32_t* factors : {tables.ChromaFactorsQ16, tables.ChromaPairFactorsQ16}) {
    // The entry 33 at scale 1/2 is 16.5, which is 33 << 15 in 16.16. The third value shows that
    // nothing follows the two copies.
    EXPECT_THAT(std::vector(factors, factors + 3), ElementsAre(33 << 15, 33 << 15, 0));
  }
}

TEST(DecodeTables, UnusableHeadersGiveZeroFactors) {
  // Modes and levels outside their ranges, then geometries that have a 0 in `kZeros` for their
  // mode and level.
  const struct {
    int mode, geometry, level;
  } kCases[] = {{4, 0, 0}, {255, 1, 0}, {0, 0, 4}, {1, 0, -1}, {2, 1, INT32_MIN},
                {1, 3, 3}, {2, 0, 0},   {2, 2, 0}, {3, 0, 0}};
  for (const auto& c : kCases) {
    PictureHeader header = Header(c.mode, c.geometry);
    std::ranges::fill(header.CustomLumaMatrix, 1);
    const DecodeTables tables = Prepare(header, c.level), zeros{};
    EXPECT_EQ(std::memcmp(&tables, &zeros, offsetof(DecodeTables, NoiseAmplitude)), 0)
        << "case " << &c - kCases;
  }
}

TEST(DecodeTables, NoiseAmplitudes) {
  PictureHeader header = Header(0, 0);
  header.LumaNoiseLevel = 119;
  header.ChromaNoiseLevel = 65535;
  // 255 shows that a nonzero switch other than 1 also turns the noise on.
  const DecodeTables on = Prepare(header, 0, 255), off = Prepare(header, 0, 0);
  // Luma noise is twice as strong at the low frequencies, wherever the layouts put them.
  for (const NoiseLayout& layout : {kMode0LumaNoise, kLumaNoise}) {
    for (int cell = 0; cell < 12 * 12; ++cell) {
      // A noise byte selects row `first + byte / 8` and entry `byte % 8`, so byte 13 is entry 5 of
      // the second row.
      const int u = cell / 12, v = cell % 12, byte = layout.ByteAt(0, u, v);
      if (byte == kNoNoise) continue;
      const bool low =
          layout.steps == kLumaNoise.steps ? u <= 5 && v <= 5 : u <= 3 && v <= 3 && u + v < 6;
      EXPECT_EQ(on.NoiseAmplitude[layout.amplitudes.first + byte / 8][byte % 8], low ? 80 : 40)
          << u << ", " << v;
    }
  }
  // These rows hold the chroma amplitudes that the slice model looks up as entries 32 to 39 and
  // 128 to 143.
  for (const int row : {4, 16, 17}) EXPECT_THAT(on.NoiseAmplitude[row], Each(44057));
  // Without noise the rows are cleared, except row 5, which must keep the stale pattern.
  for (int row = 0; row < 26; ++row)
    EXPECT_THAT(off.NoiseAmplitude[row], Each(row == 5 ? kStale : 0));
}

}  // namespace
}  // namespace zenthra::test
