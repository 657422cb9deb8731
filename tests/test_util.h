// Random values for the tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>

#include "support/guarded_arena.h"

namespace zenthra::test {

using support::GuardedArena;

// Gives the same numbers with every standard library.
class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}

  uint64_t Bits() { return engine_(); }
  // Both bounds are included.
  int Int(int low, int high) { return low + static_cast<int>(Bits() % (high - low + 1)); }
  bool OneIn(int n) { return Bits() % n == 0; }
  // The shift keeps 24 bits, which a float holds exactly; dividing by 2^24 gives a factor from 0
  // to 16777215/16777216.
  float Float(float low, float high) { return low + (high - low) * (Bits() >> 40) / (1 << 24); }

  template <class T>
  void Fill(std::span<T> values) {
    // Takes one draw per byte and keeps its low eight bits, so the result is independent of byte
    // order within a draw.
    for (std::byte& byte : std::as_writable_bytes(values)) byte = static_cast<std::byte>(Bits());
  }
  template <class T>
  T Garbage() {
    T value;
    Fill(std::span(&value, 1));
    return value;
  }

 private:
  std::mt19937_64 engine_;
};

// Takes the generator by reference so that the draw advances the caller's sequence.
inline GuardedArena::Guard EitherGuard(Random& random) {
  return random.OneIn(2) ? GuardedArena::Guard::kAfter : GuardedArena::Guard::kBefore;
}

}  // namespace zenthra::test
