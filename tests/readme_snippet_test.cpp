// The README's code, held against the example's own steps on a picture of one slice.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zenthra
