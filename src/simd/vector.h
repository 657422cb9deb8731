// The vector types, and moving them to and from memory. Arithmetic, shifts, comparisons and `?:`
// are the compiler's own lane-wise operators; a scalar operand applies to all lanes.
//
// A vector is two 128-bit halves, and most shuffles work inside each half. The kernels lean on
// that: they keep two blocks, or two runs of pixels, in the two halves.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// For the small functions from which kernels are put together: a call would pass their vectors
// through memory.
#define ZENTHRA_INLINE [[gnu::always_inline]] inline

namespace zenthra {

using F32x8 = float __attribute__((vector_size(32)));
using I32x8 = int32_t __attribute__((vector_size(32)));
using U64x4 = uint64_t __attribute__((vector_size(32)));
using I8x32 = int8_t __attribute__((vector_size(32)));
// Unsigned so that + - * wrap around. The operations that read its lanes as signed say so.
using U16x16 = uint16_t __attribute__((vector_size(32)));

inline constexpr size_t kHalfBytes = 16;

// The same bits as another type.
template <class To, class From>
ZENTHRA_INLINE To As(From v) {
  return reinterpret_cast<To>(v);
}

// The form that the integer intrinsics take.
template <class V>
ZENTHRA_INLINE __m256i Raw(V v) {
  return As<__m256i>(v);
}

ZENTHRA_INLINE F32x8 Splat(float x) { return _mm256_set1_ps(x); }
ZENTHRA_INLINE I32x8 Splat(int32_t x) { return As<I32x8>(_mm256_set1_epi32(x)); }
ZENTHRA_INLINE U16x16 Splat16(int x) {
  return As<U16x16>(_mm256_set1_epi16(static_cast<int16_t>(x)));
}

// No load or store needs any alignment.

template <class V>
ZENTHRA_INLINE V Load(const void* from) {
  return As<V>(_mm256_loadu_si256(static_cast<const __m256i_u*>(from)));
}

template <class V>
ZENTHRA_INLINE void Store(void* to, V v) {
  _mm256_storeu_si256(static_cast<__m256i_u*>(to), Raw(v));
}

// Reads exactly kBytes; the rest is zero.
template <size_t kBytes = kHalfBytes>
ZENTHRA_INLINE __m128i LoadHalf(const void* from) {
  if constexpr (kBytes == kHalfBytes) {
    return _mm_loadu_si128(static_cast<const __m128i_u*>(from));
  } else {
    static_assert(kBytes <= sizeof(int64_t));
    int64_t bits = 0;
    std::memcpy(&bits, from, kBytes);
    return _mm_cvtsi64_si128(bits);
  }
}

template <class V>
ZENTHRA_INLINE V LoadHalves(const void* low, const void* high) {
  return As<V>(_mm256_set_m128i(LoadHalf(high), LoadHalf(low)));
}

template <class V>
ZENTHRA_INLINE __m128i LowHalf(V v) {
  return _mm256_castsi256_si128(Raw(v));
}

template <class V>
ZENTHRA_INLINE __m128i HighHalf(V v) {
  return _mm256_extracti128_si256(Raw(v), 1);
}

// Writes exactly the first kBytes of the vector: all of it, or at most a half.
template <size_t kBytes, class V>
ZENTHRA_INLINE void StoreFirst(void* to, V v) {
  if constexpr (kBytes == sizeof(V)) {
    Store(to, v);
  } else {
    static_assert(kBytes <= kHalfBytes);
    const __m128i half = LowHalf(v);
    std::memcpy(to, &half, kBytes);
  }
}

// Writes exactly the first kBytes of each half.
template <size_t kBytes = kHalfBytes, class V>
ZENTHRA_INLINE void StoreHalves(void* low, void* high, V v) {
  StoreFirst<kBytes>(low, v);
  const __m128i half = HighHalf(v);
  std::memcpy(high, &half, kBytes);
}

}  // namespace zenthra
