/*
 * Checks which function the provider hands out for given settings, and that a host without the
 * headers reaches the same operations by their positions in a table. `CallSlot` makes the raw
 * calls, while `Decoder` and `Converter` build settings for typed ones. The selection tests
 * compare the function pointers and do not run what they point to: equal pointers mean the same
 * variant, and a set of pointers counts the distinct ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "support/host_contract.h"
#include "zenthra/zenthra.h"

namespace zenthra::test {
namespace {

// Calls an operation as a host without the headers would.
template <class Result = void, class... Args>
Result CallSlot(void* object, int slot, Args... args) {
  using Operation = Result (*)(void*, Args...);
  // The object starts with a pointer to its table, and is itself the first argument. `Args` is
  // deduced from the call, so arguments must be written in the operation's exact types: 0.0 in
  // place of 0.0f would pass a double.
  return (*static_cast<Operation**>(object))[slot](object, args...);
}

TEST(Provider, OperationsAreInTheirSlots) {
  void* provider = GetZenthra();
  void* secondary = CallSlot<void*>(provider, 4);
  // The second object starts one 8-byte pointer into the provider and has its own table pointer
  // there.
  EXPECT_EQ(secondary, static_cast<char*>(provider) + 8);

  // The destructors and the reserved operations leave the provider as it was.
  for (const int slot : {0, 9, 10, 11}) CallSlot(provider, slot);
  for (const int slot : {0, 2, 3, 4}) CallSlot(secondary, slot);
  EXPECT_EQ(GetZenthra(), provider);
  EXPECT_EQ(CallSlot<uint32_t>(provider, 2), 0x61767832u);
  EXPECT_STREQ(CallSlot<const char*>(provider, 3), "AVX2");

  PictureHeader header{};
  header.CustomLumaMatrix[1] = 8;
  const DecodeSettings settings{};
  DecodeTables tables;
  CallSlot(provider, 5, &tables, 0, &std::as_const(header), &settings, 0.0f, 0.0f);
  EXPECT_EQ(tables.LumaFactors[8], 1.0f);

  const auto params = std::make_unique<const ConversionParams>();
  EXPECT_EQ(CallSlot<SliceDecodeFn>(provider, 6, kDecodeSamples, 1, &std::as_const(header)),
            GetZenthra()->GetSliceDecoder(kDecodeSamples, 1, &header));
  EXPECT_EQ(CallSlot<PixelConvertFn>(provider, 7, 1u, uint32_t{Rgb16}, 0u, params.get(), 1u, 0u),
            GetZenthra()->GetPixelConverter(1, Rgb16, 0, params.get(), 1, 0));
  EXPECT_EQ(CallSlot<BlockEdgeFilterFn>(provider, 8), GetZenthra()->GetBlockEdgeFilter());
}

SliceDecodeFn Decoder(int flags, int mode, int level, int deblockMode = 0, int geometry = 0) {
  PictureHeader header{};
  header.DecodeMode = static_cast<uint8_t>(mode);
  // 0xFFE1 sets the bits outside 1 to 4, so decoders are chosen with the unrelated bits on.
  // Deblock mode 3 with geometry 1 gives 0xFFEF.
  header.FormatBits = static_cast<uint16_t>(0xFFE1 | deblockMode << 1 | geometry << 3);
  return GetZenthra()->GetSliceDecoder(static_cast<uint8_t>(flags), level, &header);
}

TEST(DecoderSelection, FlagsPickTheOutput) {
  std::set<SliceDecodeFn> samples, packed;
  for (int mode = 0; mode < 4; ++mode) {
    for (int level = 0; level < 4; ++level) {
      for (int deblockMode = 0; deblockMode < 4; ++deblockMode)
        samples.insert(Decoder(0x02, mode, level, deblockMode));
      packed.insert(Decoder(0x00, mode, level));
      // Bit 7 outranks bit 1, and with neither set the choice is that of 0x00, whatever the other
      // bits are.
      EXPECT_EQ(Decoder(0x82, mode, level), Decoder(0x80, mode, level));
      EXPECT_EQ(Decoder(0x7F, mode, level), Decoder(0x02, mode, level));
      EXPECT_EQ(Decoder(0x7D, mode, level), Decoder(0x00, mode, level));
    }
  }
  // Six pairs of mode and level deblock, in three variants each, and the other ten have one
  // decoder: 6 * 3 + 10 = 28.
  EXPECT_EQ(samples.size(), 28u);
  EXPECT_EQ(packed.size(), 16u);
}

TEST(DecoderSelection, GeometryOneHasItsOwnVariantRule) {
  // The mode and level of every decoder that deblocks.
  constexpr std::pair<int, int> kDeblocked[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 1}, {3, 1}};
  for (const auto& [mode, level] : kDeblocked) {
    for (const int geometry : {0, 2, 3}) {
      // The place in this list is the deblock mode of the other geometries, and the value is the
      // mode of geometry 1 with the same decoder: modes 1 and 2 share one.
      for (int deblockMode = 0; const int variant : {0, 1, 1, 2}) {
        EXPECT_EQ(Decoder(kDecodeSamples, mode, level, deblockMode++, geometry),
                  Decoder(kDecodeSamples, mode, level, variant, 1))
            << "mode " << mode << " level " << level << " geometry " << geometry;
      }
    }
  }
  for (int mode = 0; mode < 4; ++mode) {
    for (int level = 0; level < 4; ++level) {
      EXPECT_EQ(Decoder(kDecodeSamples, mode, level, 3, 1), nullptr);
      EXPECT_NE(Decoder(kDecodePackedCoefficients, mode, level, 3, 1), nullptr);
      EXPECT_NE(Decoder(kDecodeCoefficientPlanes, mode, level, 3, 1), nullptr);
    }
  }
}

TEST(DecoderSelection, ValuesOutOfRangeGiveNull) {
  for (const int flags : {kDecodeSamples, kDecodePackedCoefficients, kDecodeCoefficientPlanes}) {
    for (const int mode : {4, 255}) EXPECT_EQ(Decoder(flags, mode, 0), nullptr);
    for (const int level : {-1, 4, INT32_MIN, INT32_MAX})
      EXPECT_EQ(Decoder(flags, 1, level), nullptr);
  }
}

// `options` has a bit for each of the eight choices; an option that is on gets the value `on`.
PixelConvertFn Converter(uint32_t fourcc, int options, uint32_t on, float saturation) {
  // The record is kept between calls, so each field that varies has to be set anew on every call.
  static ConversionParams params;
  const auto option = [&](int bit) { return options >> bit & 1 ? on : 0; };
  // Folding in the top byte keeps a value of 1u << 31 non-zero in a byte field: it becomes 0x80,
  // where a plain cast would give 0.
  const auto flag = [&](int bit) { return static_cast<uint8_t>(option(bit) | option(bit) >> 24); };
  params.HighlightBlendOn = flag(0);
  params.GamutBlendOn = flag(1);
  params.LumaChromaBlendOn = flag(2);
  params.SaturationCoefficient = option(3) ? saturation : 0;
  return GetZenthra()->GetPixelConverter(option(4), fourcc, option(5), &params, option(6),
                                         option(7));
}

TEST(ConverterSelection, EveryCombinationIsItsOwnFunctionAndAnyNonZeroValueIsOn) {
  std::set<PixelConvertFn> converters;
  for (const support::FormatInfo& format : support::kFormatInfos) {
    for (int options = 0; options < 256; ++options) {
      const PixelConvertFn converter = Converter(format.fourcc, options, 1, 0.5f);
      converters.insert(converter);
      ASSERT_EQ(Converter(format.fourcc, options, 2, -1e-30f), converter);
      ASSERT_EQ(Converter(format.fourcc, options, 1u << 31, INFINITY), converter);
    }
  }
  // 256 combinations for each of nine formats, with no function shared between two of them.
  EXPECT_EQ(converters.size(), 2304u);
  EXPECT_FALSE(converters.contains(nullptr));
}

TEST(ConverterSelection, NegativeZeroAndNanAreNoSaturation) {
  // Negative values do switch saturation on, as -1e-30f does above, but NaN must not. A bare `!=
  // 0` would be wrong here, since NaN compares unequal to 0.
  for (const float saturation : {-0.0f, NAN}) {
    EXPECT_EQ(Converter(Rgba8, 1 << 3, 1, saturation), Converter(Rgba8, 0, 1, 0));
  }
}

TEST(ConverterSelection, FormatsAreNamedByTheirExactCodes) {
  const auto fourcc = [](std::string_view s) {
    return uint32_t(s[0] << 24 | s[1] << 16 | s[2] << 8 | s[3]);
  };
  for (const support::FormatInfo& format : support::kFormatInfos)
    EXPECT_EQ(fourcc(format.name), format.fourcc);
  for (const uint32_t code : {0u, fourcc("abgr"), fourcc("RGBA")})
    EXPECT_EQ(Converter(code, 0, 1, 0), nullptr);
  EXPECT_EQ(GetZenthra()->GetPixelConverter(0, Rgba8, 0, nullptr, 0, 0), nullptr);
}

}  // namespace
}  // namespace zenthra::test
