// Look-up tables that resolve the next code in a window: 64 bits of the stream, first bit on top.
#pragma once

#include <array>
#include <cstdint>

#include "tables/code_words.h"

namespace zenthra {

// `count` is 0 to 32.
constexpr uint32_t TopBits(uint64_t window, int count) {
  return static_cast<uint32_t>(window >> 32 >> (32 - count));
}

struct alignas(4) Prefix {
  uint8_t length = 0;  // 0: the bits are no code word
  uint8_t size = 0;    // amplitude bits that follow
  uint8_t step = 0;    // AC codes: see AcCode
};

// In both codes every long prefix starts with seven ones, so two small tables cover them all.
template <int kLongestShort, int kLongest>
class PrefixTable {
 public:
  constexpr void Add(CodeWord word, int size, int step = 0) {
    const Prefix prefix{static_cast<uint8_t>(word.length), static_cast<uint8_t>(size),
                        static_cast<uint8_t>(step)};
    const uint64_t window = uint64_t{word.bits} << (64 - word.length);
    const int freeBits = (IsLong(window) ? kLongest : kLongestShort) - word.length;
    for (int i = 0; i < 1 << freeBits; ++i) entries_[IndexOf(window) + i] = prefix;
  }

  constexpr Prefix Find(uint64_t window) const { return entries_[IndexOf(window)]; }

 private:
  static constexpr int kOnes = 7;
  static constexpr int kShortEntries = 1 << kLongestShort;

  static constexpr bool IsLong(uint64_t window) { return TopBits(~window, kOnes) == 0; }
  static constexpr uint32_t IndexOf(uint64_t window) {
    return IsLong(window) ? kShortEntries + TopBits(window << kOnes, kLongest - kOnes)
                          : TopBits(window, kLongestShort);
  }

  Prefix entries_[kShortEntries + (1 << (kLongest - kOnes))]{};
};

// A whole AC code, amplitude included. One word, so that one load fetches it and its length needs
// no unpacking before it is shifted by.
class AcCode {
 public:
  constexpr AcCode() = default;
  constexpr AcCode(int length, int step, int level) : bits_(length | step << 8 | level << 16) {}

  // 0 if the code is not resolved.
  constexpr uint8_t Length() const { return static_cast<uint8_t>(bits_); }
  // How far the scan position moves: the run and one, or kEndOfBlock.
  constexpr uint8_t Step() const { return static_cast<uint8_t>(bits_ >> 8); }
  constexpr int Level() const { return bits_ >> 16; }

 private:
  int32_t bits_ = 0;
};

// Leads past the end of every block, so that one test catches both ways in which a block can end.
inline constexpr int kEndOfBlock = 255;

inline constexpr auto kDcCodeTable = [] {
  PrefixTable<6, 13> table;
  for (int size = 0; const CodeWord word : kDcPrefixes) table.Add(word, size++);
  return table;
}();

inline constexpr auto kAcCodeTable = [] {
  PrefixTable<10, 18> table;
  for (int run = 0; run <= kMaxRun; ++run) {
    for (int size = 0; size <= kMaxAcSize; ++size) {
      const CodeWord word = kAcPrefixes[run][size];
      if (word.length != 0) table.Add(word, size, run == 0 && size == 0 ? kEndOfBlock : run + 1);
    }
  }
  return table;
}();

constexpr int AmplitudeAt(uint64_t window, int size) {
  return ExtendAmplitude(static_cast<int>(TopBits(window, size)), size);
}

constexpr AcCode ResolveAcCode(uint64_t window) {
  const Prefix prefix = kAcCodeTable.Find(window);
  return {prefix.length + prefix.size, prefix.step,
          AmplitudeAt(window << prefix.length, prefix.size)};
}

// Nearly all codes of a picture are this short, and are resolved by a single look-up.
inline constexpr int kShortAcCodeBits = 12;

inline constexpr auto kShortAcCodes = [] {
  std::array<AcCode, 1 << kShortAcCodeBits> codes{};
  for (uint64_t bits = 0; bits < codes.size(); ++bits) {
    const AcCode code = ResolveAcCode(bits << (64 - kShortAcCodeBits));
    if (code.Length() <= kShortAcCodeBits) codes[bits] = code;
  }
  return codes;
}();

}  // namespace zenthra
