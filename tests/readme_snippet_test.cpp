// The README's code, held against the example's own steps on a picture of one slice.
#include <gtest/gtest.h>

#include <algorithm>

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
  ASSERT_TRUE(Show(job, coded.bitstream.data(), *params, shown[0].data()));
  EXPECT_EQ(CountDiffering(shown, expected), 0u);

  job.SubstreamSizes[0] /= 2;
  EXPECT_FALSE(Show(job, coded.bitstream.data(), *params, shown[0].data()));
}

// What the converter would refuse, or the job's 16-bit strides could not hold, the code does not
// show. Each slice is sound, so only the refusal can say false.
TEST(Readme, SaysFalseForWhatItCannotShow) {
  const KernelProvider& provider = *GetZenthra();
  const std::unique_ptr<ConversionParams> params = example::MakeParams();
  const struct {
    const char* name;
    int width, height;
    uint32_t mosaicPhase = 0;
    bool noRows = false;
    int mode = 0, macroblockHeight = 8;
  } cases[] = {{"one macroblock wide", 16, 8},      {"stride above 65535", 65536, 8},
               {"more than 65535 rows", 32, 65536}, {"MosaicPhase 4", 32, 8, 4},
               {"no rows", 32, 8, 0, true},         {"decode mode 2", 48, 24, 0, false, 2, 12}};
  for (const auto& c : cases) {
    const support::CodedPicture coded = EncodePicture(
        provider, support::MakeHeader(c.mode, 12),
        ToLumaChroma(support::MakeTestCard(c.width, c.height), support::ChromaLayout::kMosaic),
        c.height / c.macroblockHeight);
    ConversionParams cased = *params;
    cased.MosaicPhase = c.mosaicPhase;
    SliceJob job = example::StreamJobOf(coded, 0);
    if (c.noRows) job.MacroblockRows = 0;
    std::vector<uint8_t> rgba(size_t(c.width) * c.height * 4, 0xA5);
    EXPECT_FALSE(Show(job, coded.bitstream.data(), cased, rgba.data())) << c.name;
    EXPECT_EQ(std::count(rgba.begin(), rgba.end(), 0xA5), std::ssize(rgba)) << c.name;
  }
}

}  // namespace
}  // namespace zenthra
