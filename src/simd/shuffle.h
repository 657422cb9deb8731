// Moving values between lanes, and changing their width.
#pragma once

#include "simd/vector.h"

namespace zenthra {

// For each byte of a result, the byte that it takes from the same half of the source.
using ByteOrder = std::array<int8_t, 32>;
inline constexpr int8_t kZeroByte = -1;
inline constexpr ByteOrder kAllZeroBytes = [] {
  ByteOrder order;
  order.fill(kZeroByte);
  return order;
}();

template <class V>
ZENTHRA_INLINE V ShuffleBytes(V v, I8x32 order) {
  return As<V>(_mm256_shuffle_epi8(Raw(v), Raw(order)));
}

template <class V>
ZENTHRA_INLINE V ShuffleBytes(V v, const ByteOrder& order) {
  return ShuffleBytes(v, Load<I8x32>(order.data()));
}

// Moves the bytes of each half up by kBytes places; what leaves the half is lost.
template <int kBytes, class V>
ZENTHRA_INLINE V ShiftBytesUp(V v) {
  return As<V>(_mm256_slli_si256(Raw(v), kBytes));
}

template <class V>
ZENTHRA_INLINE V LowHalves(V a, V b) {
  return As<V>(_mm256_permute2x128_si256(Raw(a), Raw(b), 0x20));
}

template <class V>
ZENTHRA_INLINE V HighHalves(V a, V b) {
  return As<V>(_mm256_permute2x128_si256(Raw(a), Raw(b), 0x31));
}

// In each half, alternates the kBits-wide elements of a and b: a0 b0 a1 b1 ... That gives twice as
// many as a half holds, so the sequence goes on in the same half of the second result.
template <int kBits, class V>
ZENTHRA_INLINE std::array<V, 2> Zip(V a, V b) {
  const __m256i x = Raw(a), y = Raw(b);
  if constexpr (kBits == 16) {
    return {As<V>(_mm256_unpacklo_epi16(x, y)), As<V>(_mm256_unpackhi_epi16(x, y))};
  } else if constexpr (kBits == 32) {
    return {As<V>(_mm256_unpacklo_epi32(x, y)), As<V>(_mm256_unpackhi_epi32(x, y))};
  } else {
    static_assert(kBits == 64);
    return {As<V>(_mm256_unpacklo_epi64(x, y)), As<V>(_mm256_unpackhi_epi64(x, y))};
  }
}

// Transposes the 4x4 matrix in each half.
ZENTHRA_INLINE std::array<F32x8, 4> Transpose(F32x8 a, F32x8 b, F32x8 c, F32x8 d) {
  const auto ab = Zip<32>(a, b), cd = Zip<32>(c, d);
  const auto first = Zip<64>(ab[0], cd[0]), second = Zip<64>(ab[1], cd[1]);
  return {first[0], first[1], second[0], second[1]};
}

// Widening 16 lanes gives two vectors in the order of Zip: lanes 0-3 and 8-11, then lanes 4-7 and
// 12-15. Narrowing takes them in the same order, so neither has to cross the halves.

ZENTHRA_INLINE std::array<I32x8, 2> JoinWords(U16x16 low, U16x16 high) {
  const auto joined = Zip<16>(low, high);
  return {As<I32x8>(joined[0]), As<I32x8>(joined[1])};
}

ZENTHRA_INLINE std::array<I32x8, 2> WidenUnsigned(U16x16 v) { return JoinWords(v, U16x16{}); }

ZENTHRA_INLINE std::array<I32x8, 2> WidenSigned(U16x16 v) {
  return JoinWords(v, As<U16x16>(_mm256_srai_epi16(Raw(v), 15)));
}

// Saturates to -32768..32767.
ZENTHRA_INLINE U16x16 NarrowSigned(I32x8 a, I32x8 b) {
  return As<U16x16>(_mm256_packs_epi32(Raw(a), Raw(b)));
}

// Saturates to 0..65535.
ZENTHRA_INLINE U16x16 NarrowUnsigned(I32x8 a, I32x8 b) {
  return As<U16x16>(_mm256_packus_epi32(Raw(a), Raw(b)));
}

// These widen a half to a whole vector, lanes in order.

ZENTHRA_INLINE U16x16 ExtendSignedBytes(__m128i v) { return As<U16x16>(_mm256_cvtepi8_epi16(v)); }
ZENTHRA_INLINE I32x8 ExtendSignedWords(__m128i v) { return As<I32x8>(_mm256_cvtepi16_epi32(v)); }

// kCount (at most 4) signed words from each of two places, one place to a half.
template <int kCount>
ZENTHRA_INLINE I32x8 LoadSignedWordHalves(const int16_t* low, const int16_t* high) {
  constexpr size_t kBytes = kCount * sizeof(int16_t);
  return ExtendSignedWords(_mm_unpacklo_epi64(LoadHalf<kBytes>(low), LoadHalf<kBytes>(high)));
}

// The words at the even and at the odd places of a vector, zero-extended.
ZENTHRA_INLINE I32x8 EvenWords(U16x16 v) { return As<I32x8>(v) & 0xFFFF; }
ZENTHRA_INLINE I32x8 OddWords(U16x16 v) { return As<I32x8>(_mm256_srli_epi32(Raw(v), 16)); }

// table[index] for a table of 32-bit values.
template <class V>
ZENTHRA_INLINE V Gather(const void* table, I32x8 index) {
  // If GCC knows that the mask is full, it does not clear the destination, and the gather then
  // waits for whatever wrote that register last.
  __m256i all = _mm256_set1_epi32(-1);
  asm("" : "+x"(all));
  return As<V>(
      _mm256_mask_i32gather_epi32(__m256i{}, static_cast<const int*>(table), Raw(index), all, 4));
}

// table[index] and table[index + 1]. Gathering them as pairs takes half as many loads.
ZENTHRA_INLINE std::array<F32x8, 2> GatherNeighbors(const float* table, I32x8 index) {
  const __m256i order = _mm256_permute4x64_epi64(Raw(index), _MM_SHUFFLE(3, 1, 2, 0));
  const auto* pairs = reinterpret_cast<const long long*>(table);
  const auto a = As<__m256>(_mm256_i32gather_epi64(pairs, LowHalf(order), sizeof(float)));
  const auto b = As<__m256>(_mm256_i32gather_epi64(pairs, HighHalf(order), sizeof(float)));
  return {_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)),
          _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))};
}

}  // namespace zenthra
