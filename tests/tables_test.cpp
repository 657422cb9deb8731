// The library, the stream writer and the model all take their code words and scans from the same
// rules. These tests hold the rules against values written out by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "tables/code_words.h"
#include "tables/scans.h"

namespace zenthra::test {
namespace {

// Spells a word from its highest used bit down, so leading zeros survive: bits 0 with length 2
// gives "00". A length of 0 gives an empty string.
std::string Digits(CodeWord word) {
  std::string digits;
  for (int bit = word.length - 1; bit >= 0; --bit) digits += word.bits >> bit & 1 ? '1' : '0';
  return digits;
}

TEST(CodeWords, KnownAcPrefixes) {
  const struct {
    int run, size;
    const char* digits;
  } kCases[] = {{0, 0, "1010"},
                {0, 1, "00"},
                {0, 8, "1111110110"},
                {1, 1, "1100"},
                {1, 4, "111110110"},
                {2, 3, "1111110111"},
                {6, 2, "111111110110"},
                {8, 2, "111111111000000"},
                {13, 1, "11111111000"},
                {15, 0, "11111111001"},
                {1, 6, "1111111110000100"},
                {15, 9, "1111111111111101"},
                {0, 12, "111111101101"},
                {1, 11, "111111111010110101"},
                {4, 12, "111111111011110110"},
                {6, 10, "111111111010110100"},
                {10, 10, "111111111100111100"},
                {15, 12, "111111111111111011"}};
  // Comparing digit strings checks bits and length together, since the same value with another
  // length is a different word.
  for (const auto& c : kCases) EXPECT_EQ(Digits(kAcPrefixes[c.run][c.size]), c.digits);
}

// Spreads each word over the 18-bit patterns that begin with it. A count of 1 means that exactly
// one word matches, so no word is a prefix of another and no pattern is left over, except under
// three 16-bit beginnings that must stay unused.
TEST(CodeWords, AcPrefixesCoverEveryPatternOnceButForThree) {
  constexpr int kLongest = 18;
  std::vector<int> uses(1 << kLongest);
  for (const auto& sizes : kAcPrefixes) {
    for (const CodeWord word : sizes) {
      const int spare = kLongest - word.length;
      // The word 00 has spare 16 and claims patterns 0 to 65535. Entries of length 0 are skipped;
      // with spare 18 they would claim the whole table.
      for (int i = 0; word.length != 0 && i < 1 << spare; ++i) ++uses[word.bits << spare | i];
    }
  }
  for (uint32_t pattern = 0; pattern < uses.size(); ++pattern) {
    // Dropping the last two of 18 bits means each excepted value stands for four patterns, such as
    // 0x3FE08 to 0x3FE0B for 0xFF82.
    const uint32_t first16 = pattern >> 2;
    // The condition converts to the expected count, 1 or 0. ASSERT stops at the first mismatch, as
    // one wrong word can upset thousands of patterns.
    ASSERT_EQ(uses[pattern], first16 != 0xFF82 && first16 != 0xFF83 && first16 != 0xFFFF)
        << pattern;
  }
}

// Each case lists a stretch of a scan starting at position from, so long scans can be checked at
// their start, middle or end. With from 142, the list {131, 143} gives positions 142 and 143.
TEST(Scans, KnownOrders) {
  const struct {
    int mode, level;
    Plane plane;
    int from;
    std::vector<int> indices;
  } kCases[] = {
      {0, 0, Plane::kLuma, 0, {0, 8, 1, 2, 9, 16, 24, 17}},
      {0, 0, Plane::kChroma, 0, {0,  4,  8, 12, 1,  5,  2,  6,  9,  13, 16, 20, 24, 28, 17, 21,
                                 10, 14, 3, 7,  11, 15, 18, 22, 25, 29, 26, 30, 19, 23, 27, 31}},
      {1, 0, Plane::kLuma, 0, {0,  8,  1,  9,  2,  16, 24, 17, 10, 3,  11, 18, 25, 26, 19, 27,
                               4,  32, 40, 33, 12, 5,  6,  13, 20, 34, 41, 48, 56, 49, 42, 35,
                               28, 21, 14, 7,  15, 22, 29, 36, 43, 50, 57, 58, 51, 44, 37, 30,
                               23, 31, 38, 45, 52, 59, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63}},
      {1, 0, Plane::kChroma, 0, {0,  4,  8, 12, 1,  5,  9,  13, 2,  6,  16, 20, 24, 28, 17, 21,
                                 10, 14, 3, 7,  11, 15, 18, 22, 25, 29, 26, 30, 19, 23, 27, 31}},
      {1, 1, Plane::kLuma, 0, {0, 4, 1, 5, 2, 8, 12, 9, 6, 3, 7, 10, 13, 14, 11, 15}},
      {2, 2, Plane::kChroma, 0, {0, 2, 4, 6, 1, 3, 5, 7}},
      {2, 0, Plane::kLuma, 0, {0, 12, 1,  13, 2,  24, 36, 25, 14, 3,  15, 26, 37, 38, 27, 39,
                               4, 48, 60, 49, 16, 5,  6,  17, 28, 50, 61, 72, 84, 73, 62, 51}},
      {2, 0, Plane::kLuma, 142, {131, 143}},
      {2, 0, Plane::kChroma, 0, {0,  6,  12, 18, 1,  7,  13, 19, 2,  8,  24, 30,
                                 36, 42, 25, 31, 14, 20, 3,  9,  15, 21, 26, 32}},
      {3, 0, Plane::kChroma, 70, {65, 71}},
      {3, 0, Plane::kLuma, 16, {4, 24, 30, 25, 10, 5, 11, 16}},
      {3, 0, Plane::kLuma, 46, {41, 47, 48, 54, 49}},
      {3, 1, Plane::kLuma, 16, {4,  32, 40, 33, 12, 5,  13, 20, 34, 41, 48, 56, 49, 42, 35, 28,
                                21, 29, 36, 43, 50, 57, 58, 51, 44, 37, 45, 52, 59, 60, 53, 61,
                                6,  14, 22, 30, 38, 46, 54, 62, 7,  15, 23, 31, 39, 47, 55, 63}},
  };
  // c must stay a reference: the failure message gets the case number by subtracting kCases from
  // its address.
  for (const auto& c : kCases) {
    const Scan scan = MakeScan(c.mode, c.level, c.plane);
    // The stretch from + indices.size() must lie within the scan, because the iterators are not
    // bounds-checked here.
    EXPECT_EQ(std::vector<int>(scan.begin() + c.from, scan.begin() + c.from + c.indices.size()),
              c.indices)
        << "case " << &c - kCases;
  }
}

TEST(Scans, VisitEveryCoefficientOnce) {
  for (int mode = 0; mode < kDecodeModes; ++mode) {
    for (int level = 0; level < kResolutionLevels; ++level) {
      for (const Plane plane : {Plane::kLuma, Plane::kChroma}) {
        // Holds 0 to Size() - 1. As the scan is compared over that many entries, a repeated index
        // would leave another one missing and fail.
        std::vector<int> all(CoefficientShape(mode, level, plane).Size());
        std::iota(all.begin(), all.end(), 0);
        EXPECT_TRUE(
            std::is_permutation(all.begin(), all.end(), MakeScan(mode, level, plane).begin()))
            << "mode " << mode << ", level " << level;
      }
    }
  }
}

}  // namespace
}  // namespace zenthra::test
