// The two prefix codes of the bitstream. A code is a prefix, which gives a size, followed by that
// many amplitude bits.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zenthra {

struct CodeWord {
  uint32_t bits = 0;
  int length = 0;  // 0: the symbol has no code word
};

constexpr CodeWord ParseCodeWord(std::string_view digits) {
  CodeWord word;
  for (const char digit : digits) word = {word.bits << 1 | (digit == '1'), word.length + 1};
  return word;
}

// The value of `size` amplitude bits: a leading 1 is positive, a leading 0 negative.
constexpr int ExtendAmplitude(int bits, int size) {
  const int all = (1 << size) - 1;
  return bits > all / 2 ? bits : bits - all;
}

// By the size of the difference from the previous DC.
inline constexpr std::array<CodeWord, 16> kDcPrefixes = [] {
  constexpr std::string_view kDigits[] = {
      "00",           "010",   "011",          "100",          "101",          "110",
      "11100",        "11101", "111110",       "111111110100", "111111110101", "111111110111",
      "111111101101", "11110", "111111111110", "1111111111110"};
  std::array<CodeWord, 16> prefixes;
  for (size_t size = 0; size < prefixes.size(); ++size)
    prefixes[size] = ParseCodeWord(kDigits[size]);
  return prefixes;
}();

inline constexpr int kMaxRun = 15;
inline constexpr int kMaxAcSize = 12;

// [run of zeros][size]. Size 0 has two symbols: run 0 ends the block, run 15 skips sixteen zeros.
using AcPrefixes = std::array<std::array<CodeWord, kMaxAcSize + 1>, kMaxRun + 1>;

// The luminance AC code of ITU-T T.81, table K.5, which has sizes up to 10. It is canonical, so the
// lengths define it.
constexpr AcPrefixes BaselineAcPrefixes() {
  constexpr int kLongest = 16, kMaxSize = 10, kShortSizes = 9;
  // Every symbol of size 1 to 10 that is missing here has the longest length.
  constexpr int kShortLengths[kMaxRun + 1][kShortSizes] = {{4, 2, 2, 3, 4, 5, 7, 8, 10},
                                                           {0, 4, 5, 7, 9, 11},
                                                           {0, 5, 8, 10, 12},
                                                           {0, 6, 9, 12},
                                                           {0, 6, 10},
                                                           {0, 7, 11},
                                                           {0, 7, 12},
                                                           {0, 8, 12},
                                                           {0, 9, 15},
                                                           {0, 9},
                                                           {0, 9},
                                                           {0, 10},
                                                           {0, 10},
                                                           {0, 11},
                                                           {},
                                                           {11}};
  AcPrefixes prefixes{};
  uint32_t next = 0;
  for (int length = 1; length <= kLongest; ++length, next <<= 1) {
    for (int run = 0; run <= kMaxRun; ++run) {
      for (int size = 0; size <= kMaxSize; ++size) {
        const int listed = size < kShortSizes ? kShortLengths[run][size] : 0;
        if ((listed == 0 && size > 0 ? kLongest : listed) == length) {
          prefixes[run][size] = {next++, length};
        }
      }
    }
  }
  return prefixes;
}

// The baseline code, with room made for sizes 11 and 12.
inline constexpr AcPrefixes kAcPrefixes = [] {
  AcPrefixes prefixes = BaselineAcPrefixes();

  // Large values without a run are common in 12-bit pictures, so they get short prefixes.
  constexpr struct {
    int run, size;
    std::string_view digits;
  } kReassigned[] = {{0, 9, "111111110100"},  {0, 10, "111111110101"}, {0, 11, "111111110111"},
                     {0, 12, "111111101101"}, {1, 5, "111111101100"},  {2, 4, "1111111011100"},
                     {3, 3, "1111111011101"}, {5, 2, "1111111011110"}, {7, 2, "1111111011111"}};
  for (const auto& symbol : kReassigned) {
    prefixes[symbol.run][symbol.size] = ParseCodeWord(symbol.digits);
  }

  // The prefixes of size 10 from run 6 on are each split in four. The first quarter keeps the
  // meaning; the others go, in order, to sizes 11 and 12 of runs 1 to 15.
  int added = 0;
  for (int run = 6; run <= kMaxRun; ++run) {
    CodeWord& split = prefixes[run][10];
    split = {split.bits << 2, split.length + 2};
    for (uint32_t quarter = 1; quarter < 4; ++quarter, ++added) {
      prefixes[1 + added / 2][11 + added % 2] = {split.bits | quarter, split.length};
    }
  }
  return prefixes;
}();

}  // namespace zenthra
