/*
 * Builds a complete set of conversion parameters and a 3D look-up table from fixed formulas, so
 * equal arguments give equal results. The two functions share no state, and the caller owns what
 * they return. The picture supplies only its luma width and the stride of its cb plane; `topCode`
 * decides which form the output curve takes.
 */
#include "support/conversion_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zenthra::support {

std::unique_ptr<ConversionParams> MakeTypicalParams(const LumaChromaPicture& picture, int topCode) {
  auto params = std::make_unique<ConversionParams>();
  constexpr float kKnee = 64, kSquare = 65535.0f / kWhiteCode / kWhiteCode;
  // The line kSquare * kKnee * x and the parabola kSquare * x * x meet at x = kKnee, at the value
  // of the last entry. The parabola reaches 65535 at kWhiteCode.
  params->SourceCurve = {kSquare * kKnee, 0, kSquare, 0, 0, kKnee, kSquare * kKnee * kKnee};
  params->MosaicPhase = kMosaicPhase;
  params->DenominatorFloor = 16;
  std::ranges::copy(std::array{1.1f, 1.0f, 1.2f}, params->ChannelGain);

  constexpr float kPrimary[3][2] = {{1.2f, -0.15f}, {-0.1f, 1.15f}, {-0.02f, -0.12f}};
  constexpr float kIdentity[3][2] = {{1, 0}, {0, 1}, {0, 0}};
  std::memcpy(params->PrimaryMatrix, kPrimary, sizeof kPrimary);
  std::memcpy(params->SecondaryMatrix, kIdentity, sizeof kIdentity);
  params->HighlightBlendSettings = {1 / 16384.0f, -3, 1, {{0, 2, 1, 1}, {2, 0, 1, 1}}};
  params->GamutBlendParams = {1 / 4096.0f, 0, 0.5f, 0.2f, 1, 0.4f};
  params->LumaChromaBlendParams = {2048, -1 / 2048.0f, 0, 1, 0, 0};

  params->ColumnLimit = picture.luma.Width();
  params->ColorPlaneWidth = picture.cb.Stride();
  params->ColorStepX = params->ColorStepY = 2;
  params->ColorRatioWeightsB = params->ColorRatioWeightsC = {
      {{3, 1, 3, 9}, {1, 3, 9, 3}, {9, 3, 1, 3}, {3, 9, 3, 1}}, {0.25f, 0.25f, 0.25f, 0.25f}};

  params->CurveShift = 1;
  params->CurveIndexScale = 0.5f;
  for (int i = 0; i < kCurveTableSize; ++i) {
    const double value = LinearToSrgb(i / (kCurveTableSize - 1.0));
    // Zero selects floating-point values; otherwise the curve is scaled and rounded to integer
    // codes, so 0.5 with a top code of 255 becomes 128.
    if (topCode == 0) {
      params->CurveTable.Values[i] = static_cast<float>(value);
    } else {
      params->CurveTable.Codes[i] = static_cast<uint32_t>(std::lround(value * topCode));
    }
  }
  return params;
}

std::vector<float> MakeTypicalLut3D(int size) {
  std::vector<float> table;
  for (int point = 0; point < size * size * size; ++point) {
    // The last coordinate varies fastest: with size 17, point 300 is {1, 0, 11}.
    const int grid[3] = {point / size / size, point / size % size, point % size};
    for (int k = 0; k < 3; ++k) {
      // `size` must be at least 2, as size - 1 divides. The weights sum to one, which keeps v
      // within 0 to 1.
      const float v = (0.9f * grid[k] + 0.1f * grid[(k + 1) % 3]) / (size - 1);
      table.push_back(v * v * (3 - 2 * v));
    }
  }
  return table;
}

}  // namespace zenthra::support
