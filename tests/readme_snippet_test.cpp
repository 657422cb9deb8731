// The README's code, held against the example's own steps and against what the README says of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>

#include "examples/host.h"
#include "readme_snippet.h"
#include "support/test_pictures.h"

namespace zenthra {
namespace {

using example::Rgba;

size_t CountDiffering(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
  return differing;
}

TEST(Readme, ShowsWhatTheExampleShows) {
  constexpr int kWidth = 96, kHeight = 48, kMacroblockRows = kHeight / 8;
  const KernelProvider& provider = *GetZenthra();
  const support::CodedPicture coded = EncodePicture(
      provider, support::MakeHeader(0, 12),
      ToLumaChroma(support::MakeTestCard(kWidth, kHeight), support::ChromaLayout::kMosaic),
      kMacroblockRows);
  ASSERT_EQ(coded.slices.size(), 1u);
  const std::unique_ptr<ConversionParams> params = example::MakeParams();

  support::LumaChromaPicture picture = example::Decode(provider, coded);
  // Without its margins the picture's edges come out otherwise, so the comparison sees them.
  const std::vector<Rgba> unfilled = example::Convert(provider, *params, picture);
  example::FillMargins(picture);
  const std::vector<Rgba> expected = example::Convert(provider, *params, picture);
  ASSERT_GT(CountDiffering(unfilled, expected), 0u);

  std::vector<Rgba> shown(expected.size());
  SliceJob job = example::StreamJobOf(coded, 0);
  ASSERT_TRUE(Show(provider, job, coded.bitstream.data(), *params, shown[0].data()));
  EXPECT_EQ(CountDiffering(shown, expected), 0u);

  job.SubstreamSizes[0] /= 2;
  EXPECT_FALSE(Show(provider, job, coded.bitstream.data(), *params, shown[0].data()));
}

// What the converter would refuse, or the job's 16-bit strides could not hold, the code does not
// show. Each slice is sound, so only the refusal can say false.
TEST(Readme, SaysFalseForWhatItCannotShow) {
  const KernelProvider& provider = *GetZenthra();
  const std::unique_ptr<ConversionParams> params = example::MakeParams();
  // DeblockMode is bits 1-2 of FormatBits, BlockGeometry bits 3-4.
  constexpr uint16_t kAdaptive = 1 << 1, kGeometry1Mode3 = 3 << 1 | 1 << 3;
  const struct {
    const char* name;
    int width, height;
    uint32_t mosaicPhase = 0;
    bool noRows = false;
    int mode = 0, macroblockHeight = 8;
    uint16_t formatBits = 0;
  } cases[] = {{"one macroblock wide", 16, 8},
               {"stride above 65535", 65536, 8},
               {"more than 65535 rows", 32, 65536},
               {"MosaicPhase 4", 32, 8, 4},
               {"no rows", 32, 8, 0, true},
               {"decode mode 2", 48, 24, 0, false, 2, 12},
               {"adaptive deblocking of two rows", 32, 16, 0, false, 0, 8, kAdaptive},
               {"no decoder", 32, 8, 0, false, 0, 8, kGeometry1Mode3}};
  for (const auto& c : cases) {
    const support::CodedPicture coded = EncodePicture(
        provider, support::MakeHeader(c.mode, 12),
        ToLumaChroma(support::MakeTestCard(c.width, c.height), support::ChromaLayout::kMosaic),
        c.height / c.macroblockHeight);
    ConversionParams cased = *params;
    cased.MosaicPhase = c.mosaicPhase;
    PictureHeader header = coded.header;
    header.FormatBits = c.formatBits;
    SliceJob job = example::StreamJobOf(coded, 0);
    job.Header = &header;
    if (c.noRows) job.MacroblockRows = 0;
    std::vector<uint8_t> rgba(size_t(c.width) * c.height * 4, 0xA5);
    EXPECT_FALSE(Show(provider, job, coded.bitstream.data(), cased, rgba.data())) << c.name;
    EXPECT_EQ(std::count(rgba.begin(), rgba.end(), 0xA5), std::ssize(rgba)) << c.name;
  }
}

// A slice one macroblock row high has no edge that adaptive deblocking would need classes for.
TEST(Readme, ShowsOneRowSlicesWhateverTheirDeblocking) {
  const KernelProvider& provider = *GetZenthra();
  const support::CodedPicture coded =
      EncodePicture(provider, support::MakeHeader(0, 12),
                    ToLumaChroma(support::MakeTestCard(64, 8), support::ChromaLayout::kMosaic), 1);
  const std::unique_ptr<ConversionParams> params = MakePlainParams(3);
  std::vector<uint8_t> fixed(64 * 8 * 4), adaptive(fixed.size());
  SliceJob job = example::StreamJobOf(coded, 0);
  ASSERT_TRUE(Show(provider, job, coded.bitstream.data(), *params, fixed.data()));
  for (const int deblockMode : {1, 2, 3}) {
    PictureHeader header = coded.header;
    header.FormatBits = static_cast<uint16_t>(deblockMode << 1);
    job.Header = &header;
    ASSERT_TRUE(Show(provider, job, coded.bitstream.data(), *params, adaptive.data()))
        << deblockMode;
    EXPECT_EQ(adaptive, fixed) << deblockMode;
  }
}

// The plain settings take each code to 8 bits in proportion, and the converter that they choose
// reads no byte of the record but those of the fields that the README names.
TEST(Readme, PlainParamsKeepCodesAndOnlyTheNamedFieldsAreRead) {
  const KernelProvider& provider = *GetZenthra();
  constexpr int kSide = 64;  // a pixel for every code
  support::LumaChromaPicture picture(kSide, kSide, support::ChromaLayout::kMosaic);
  for (int code = 0; code < kSide * kSide; ++code) {
    picture.luma.At(code / kSide, code % kSide) = static_cast<uint16_t>(code);
  }
  const std::unique_ptr<ConversionParams> plain = MakePlainParams(3);
  const std::vector<Rgba> shown = example::Convert(provider, *plain, picture);
  for (int code = 0; code < kSide * kSide; ++code) {
    for (int k = 0; k < 3; ++k) {
      ASSERT_LE(std::abs(shown[code][k] - code * 255.0 / 4095), 0.51) << code;
    }
    ASSERT_EQ(shown[code][3], 255);
  }

  using P = ConversionParams;
  const struct {
    size_t offset, size;
  } kNamed[] = {
      {offsetof(P, MosaicPhase), sizeof(P::MosaicPhase)},
      {offsetof(P, SourceCurve), offsetof(SourceCurve, SignedBias)},
      {offsetof(P, DenominatorFloor), sizeof(P::DenominatorFloor)},
      {offsetof(P, SaturationCoefficient), sizeof(P::SaturationCoefficient)},
      {offsetof(P, CurveShift), sizeof(P::CurveShift)},
      {offsetof(P, PrimaryMatrix), sizeof(P::PrimaryMatrix)},
      {offsetof(P, ChannelOffset), sizeof(P::ChannelOffset)},
      {offsetof(P, ChannelGain), sizeof(P::ChannelGain)},
      {offsetof(P, HighlightBlendOn), 3},
  };
  const auto isNamed = [&](size_t i) {
    return std::ranges::any_of(kNamed, [&](auto f) { return i - f.offset < f.size; });
  };
  auto noisy = std::make_unique<ConversionParams>(*plain);
  std::mt19937 random(14);
  for (size_t i = 0; i < offsetof(P, CurveTable); ++i) {
    if (!isNamed(i)) reinterpret_cast<uint8_t*>(noisy.get())[i] = static_cast<uint8_t>(random());
  }
  EXPECT_EQ(example::Convert(provider, *noisy, picture), shown);
}

}  // namespace
}  // namespace zenthra
