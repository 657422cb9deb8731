// Stores pixels in one of the pixel formats. Each half of the vectors packs its own eight pixels of
// a run, so nothing has to cross between the halves.
#pragma once

#include "convert/common/curve_lookup.h"
#include "convert/common/stage_context.h"
#include "convert/common/variant.h"
#include "convert/common/video_range_expand.h"
#include "simd/shuffle.h"

namespace zenthra {

template <class V>
using Run = std::array<Channels<V>, 2>;

// Stores the low halves one after the other, and then the high halves.
template <class V, size_t kCount>
ZENTHRA_INLINE void StoreRun(std::byte* dst, const std::array<V, kCount>& pieces) {
#pragma GCC unroll 8
  for (size_t i = 0; i < kCount; ++i) {
    StoreHalves(dst + i * kHalfBytes, dst + (kCount + i) * kHalfBytes, pieces[i]);
  }
}

template <class V, size_t kCount>
ZENTHRA_INLINE std::array<V, 2 * kCount> Concatenate(const std::array<V, kCount>& first,
                                                     const std::array<V, kCount>& second) {
  std::array<V, 2 * kCount> both;
#pragma GCC unroll 4
  for (size_t i = 0; i < kCount; ++i) both[i] = first[i], both[kCount + i] = second[i];
  return both;
}

// R G B R G B ... from channels whose samples are kSize bytes.
template <size_t kSize, class V>
ZENTHRA_INLINE std::array<I8x32, 3> InterleaveThree(const Channels<V>& c) {
  constexpr auto kOrders = [] {
    std::array<Channels<ByteOrder>, 3> orders{};
    for (size_t piece = 0; piece < 3; ++piece) {
      orders[piece].fill(kAllZeroBytes);
      for (size_t i = 0; i < sizeof(V); ++i) {
        const size_t sample = (piece * kHalfBytes + i % kHalfBytes) / kSize;
        orders[piece][sample % 3][i] = static_cast<int8_t>(sample / 3 * kSize + i % kSize);
      }
    }
    return orders;
  }();
  const auto piece = [&](const Channels<ByteOrder>& orders) {
    return ShuffleBytes(As<I8x32>(c[0]), orders[0]) | ShuffleBytes(As<I8x32>(c[1]), orders[1]) |
           ShuffleBytes(As<I8x32>(c[2]), orders[2]);
  };
  return {piece(kOrders[0]), piece(kOrders[1]), piece(kOrders[2])};
}

// Shifting by bytes, not within each pixel, lets a code above 255 spill into the next of four
// pixels.
ZENTHRA_INLINE I32x8 PackBytes(I32x8 first, I32x8 second, I32x8 third) {
  return first | ShiftBytesUp<1>(second) | ShiftBytesUp<2>(third) | (0xFF << 24);
}

// Integer formats, from codes; `planeStride` is in samples.
template <FormatLayout kFormat>
ZENTHRA_INLINE void PackRun(std::byte* dst, const Run<I32x8>& codes, size_t planeStride) {
  constexpr int kFirst = kFormat.order == PixelOrder::kBgra ? 2 : 0, kThird = 2 - kFirst;
  if constexpr (kFormat.sample == SampleType::kU8) {
    StoreRun(dst, std::array{PackBytes(codes[0][kFirst], codes[0][1], codes[0][kThird]),
                             PackBytes(codes[1][kFirst], codes[1][1], codes[1][kThird])});
  } else if constexpr (kFormat.order == PixelOrder::kRgb) {
    // Alone among the 16-bit formats, this one wraps a large code and does not saturate it.
    StoreRun(dst, InterleaveThree<2>(EachChannel([&](int k) {
               return NarrowUnsigned(codes[0][k] & 0xFFFF, codes[1][k] & 0xFFFF);
             })));
  } else {
    const auto c = EachChannel([&](int k) { return NarrowUnsigned(codes[0][k], codes[1][k]); });
    if constexpr (kFormat.order == PixelOrder::kPlanar) {
      for (size_t k = 0; k < 3; ++k) Store(dst + k * planeStride * sizeof(uint16_t), c[k]);
    } else {
      const auto front = Zip<16>(c[kFirst], c[1]), back = Zip<16>(c[kThird], Splat16(0xFFFF));
      StoreRun(dst, Concatenate(Zip<32>(front[0], back[0]), Zip<32>(front[1], back[1])));
    }
  }
}

// Float formats.
template <FormatLayout kFormat>
ZENTHRA_INLINE void PackRun(std::byte* dst, const Run<F32x8>& run, size_t planeStride) {
  if constexpr (kFormat.order == PixelOrder::kPlanar) {
    for (size_t k = 0; k < 3; ++k) {
      StoreRun(dst + k * planeStride * sizeof(float), std::array{run[0][k], run[1][k]});
    }
  } else if constexpr (kFormat.order == PixelOrder::kRgb) {
    StoreRun(dst, Concatenate(InterleaveThree<4>(run[0]), InterleaveThree<4>(run[1])));
  } else {
    const auto pack = [](const Rgb& c) { return Transpose(c[2], c[1], c[0], Splat(1.0f)); };
    StoreRun(dst, Concatenate(pack(run[0]), pack(run[1])));
  }
}

// How an integer format gets its codes. Float formats store the values as they are.
enum class Encoding {
  kIntegerCurve,  // the pixels have not been through the output curve, whose entries are the codes
  kFullRange,
  kVideoRange,  // expanded and scaled in one step, which rounds differently from two
};

template <FormatLayout kFormat, Encoding kEncoding>
ZENTHRA_INLINE auto Encode(const Rgb& c, const IntegerCurve& curve) {
  constexpr int kTop = kFormat.TopCode();
  if constexpr (kFormat.IsFloat()) {
    return c;
  } else if constexpr (kEncoding == Encoding::kIntegerCurve) {
    return IntegerCurveLookup(c, curve);
  } else {
    return EachChannel([&](int k) {
      const F32x8 scaled =
          kEncoding == Encoding::kVideoRange ? ExpandedTo<kTop>(c[k]) : c[k] * float{kTop};
      // Clamped before it is converted, so that no value is too large to come out white.
      return RoundToEven(ClampNanLow(scaled, kTop));
    });
  }
}

// Where the runs of a batch go: those of its first group, and how far on those of each next one.
struct BatchDestination {
  std::array<std::byte*, 2> runs;
  size_t groupPixels;
};

template <FormatLayout kFormat, Encoding kEncoding>
[[gnu::noinline, gnu::flatten]] void OutputPacker(PixelBatch pixels, const StageContext& context,
                                                  BatchDestination dst) {
  const IntegerCurve curve(context.IntCurveTable, context.CurveShift);
  const size_t planeStride = context.OutputPlaneStride;
  for (size_t offset = 0; const PixelGroup& group : pixels) {
    for (size_t i = 0; i < dst.runs.size(); ++i) {
      const std::array run = {Encode<kFormat, kEncoding>(group[2 * i], curve),
                              Encode<kFormat, kEncoding>(group[2 * i + 1], curve)};
      PackRun<kFormat>(dst.runs[i] + offset, run, planeStride);
    }
    offset += dst.groupPixels * kFormat.ElementSize();
  }
}

}  // namespace zenthra
