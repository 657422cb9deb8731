#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <span>

namespace zenthra::support {

// Hands out buffers that touch an inaccessible page at one end. Unlike a sanitizer, that also
// catches a gather.
class GuardedArena {
 public:
  enum class Guard { kAfter, kBefore };

  explicit GuardedArena(Guard guard = Guard::kAfter)
      : guard_(guard),
        base_(
            static_cast<uint8_t*>(mmap(nullptr, kSize, PROT_NONE, MAP_PRIVATE | MAP_ANON, -1, 0))) {
    if (base_ == MAP_FAILED) throw std::bad_alloc();
  }
  GuardedArena(const GuardedArena&) = delete;
  ~GuardedArena() { munmap(base_, kSize); }

  // Itself inaccessible; every buffer lies a 32-bit offset from it.
  const uint8_t* Base() const { return base_; }

  template <class T>
  std::span<T> Allocate(size_t count) {
    const size_t bytes = count * sizeof(T), mapped = (bytes + page_ - 1) / page_ * page_;
    uint8_t* start = base_ + used_;
    used_ += mapped + page_;
    if (used_ > kSize || mprotect(start, mapped, PROT_READ | PROT_WRITE) != 0)
      throw std::bad_alloc();
    return {reinterpret_cast<T*>(guard_ == Guard::kAfter ? start + mapped - bytes : start), count};
  }

  template <class T>
  std::span<T> Copy(std::span<const T> values) {
    const std::span<T> copy = Allocate<T>(values.size());
    std::ranges::copy(values, copy.begin());
    return copy;
  }

 private:
  static constexpr size_t kSize = 64 << 20;

  const size_t page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  Guard guard_;
  uint8_t* base_;
  size_t used_ = page_;
};

}  // namespace zenthra::support
