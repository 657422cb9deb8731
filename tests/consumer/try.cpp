// Shows a test card that the encoder in support/ codes, as the README says to try its code, and
// checks that the picture is the test card.
#include <cmath>
#include <cstdio>
#include <vector>

#include "readme_snippet.h"
#include "support/picture_encoder.h"
#include "support/test_pictures.h"

int main() {
  using namespace zenthra::support;
  constexpr int kWidth = 96, kHeight = 48;
  const RgbImage card = MakeTestCard(kWidth, kHeight);
  const zenthra::KernelProvider& provider = *GetZenthra();
  const CodedPicture coded = EncodePicture(provider, MakeHeader(0, 12),
                                           ToLumaChroma(card, ChromaLayout::kMosaic), kHeight / 8);
  std::vector<uint8_t> rgba(kWidth * kHeight * 4);
  if (!Show(provider, MakeSliceJob(coded, coded.slices[0]), coded.bitstream.data(),
            *MakePlainParams(kMosaicPhase), rgba.data())) {
    std::fprintf(stderr, "Show returned false\n");
    return 1;
  }
  // The plain settings keep the codes, which are the square root of linear light.
  double error = 0;
  for (int i = 0; i < kWidth * kHeight; ++i) {
    for (int c = 0; c < 3; ++c) {
      error += std::abs(rgba[4 * i + c] - 255 * std::sqrt(SrgbToLinear(card.pixels[i][c] / 255.0)));
    }
  }
  error /= kWidth * kHeight * 3;
  std::printf("mean error %.2f\n", error);
  return error < 2 ? 0 : 1;
}
