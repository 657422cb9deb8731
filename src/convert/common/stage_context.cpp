/*
 * Gathers a band's settings into plain values for the stages, confining channel numbers on the
 * way; the curve and 3D tables stay pointers, so they must outlive the context.
 */
#include "convert/common/stage_context.h"

#include <algorithm>
#include <bit>

namespace zenthra {
namespace {

// 7 becomes 2, so a channel number can index three channels without a further test.
template <class Channel>
void Confine(Channel& channel) {
  channel = std::clamp<Channel>(channel, 0, 2);
}

}  // namespace

HighlightBlendRecord::HighlightBlendRecord(const HighlightBlendSettings& settings)
    : HighlightBlendSettings(settings) {
  Confine(ReferenceChannel);
  for (BlendStep& step : Steps) {
    Confine(step.Target);
    Confine(step.Source);
  }
}

// The plane stride spans the whole rectangle, not the band's rows: 1920 by 1080 gives 2073600
// samples.
StageContext::StageContext(const Band& band)
    : HighlightBlendRecord(band.params->HighlightBlendSettings),
      GainOffsetBlock{std::to_array(band.params->ChannelGain),
                      std::to_array(band.params->ChannelOffset)},
      PrimaryMatrix(std::bit_cast<DiffMatrix>(band.params->PrimaryMatrix)),
      SecondaryMatrix(std::bit_cast<DiffMatrix>(band.params->SecondaryMatrix)),
      GamutBlendParams(band.params->GamutBlendParams),
      GamutPivot(band.params->GamutPivot),
      CurveIndexScale(band.params->CurveIndexScale),
      FloatCurveTable(band.params->CurveTable.Values),
      CurveShift(band.params->CurveShift),
      IntCurveTable(band.params->CurveTable.Codes),
      Lut3D(band.lut3d),
      Lut3DSize(band.lut3dSize),
      OutputPlaneStride(band.rect->width * band.rect->height) {}

}  // namespace zenthra
