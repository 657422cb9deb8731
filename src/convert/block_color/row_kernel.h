// The row kernel of the block-colour converters.
#pragma once

#include "convert/block_color/front_ends.h"
#include "convert/block_color/luma_chroma_blend.h"
#include "convert/block_color/opponent_to_rgb.h"
#include "convert/common/channel_gain_offset.h"
#include "convert/common/gamut_blend.h"
#include "convert/common/highlight_blend.h"
#include "convert/common/output_stages.h"

namespace zenthra {

// The stages between the front end and the output curve, for one class of pixels.
template <StageSet kStages, PixelClass kClass>
ZENTHRA_INLINE Rgb ApplyColorStages8(const LumaChromaBlendBlock& lumaChromaBlend,
                                     const GamutBlendParams& gamutBlend,
                                     const GainOffsetBlock& gainOffset,
                                     const HighlightBlendRecord& highlightBlend,
                                     const DiffMatrix& primaryMatrix, float gamutPivot,
                                     Components components, const DiffMatrix& secondaryMatrix) {
  if constexpr (kStages.lumaChromaBlend) components = LumaChromaBlend(components, lumaChromaBlend);
  Rgb p = OpponentToRgb(components);
  if constexpr (kStages.highlightBlend) p = HighlightBlend(p, highlightBlend);
  p = ChannelGainOffset<!kStages.highlightBlend>(p, gainOffset);
  const Rgb o = DiffMatrix3x2(p, primaryMatrix);
  if constexpr (kStages.gamutBlend) {
    constexpr GamutBracket kBracket = kStages.highlightBlend || kClass == kTopLeft
                                          ? GamutBracket::kFromBlue
                                          : GamutBracket::kFromMatrix;
    return GamutBlend<kBracket>(p, o, secondaryMatrix, gamutBlend, gamutPivot);
  }
  return o;
}

template <StageSet kStages, PixelClass kLeft, PixelClass kRight>
ZENTHRA_INLINE Run<F32x8> BlockColorRowToLinear(const RgbOutContext& context,
                                                const GroupComponents& components) {
  const auto apply = [&]<PixelClass kClass>() {
    return ApplyColorStages8<kStages, kClass>(
        context.LumaChromaBlendParams, context.GamutBlendParams, context.GainOffsetBlock,
        context.HighlightBlendRecord, context.PrimaryMatrix, context.GamutPivot, components[kClass],
        context.SecondaryMatrix);
  };
  const Rgb even = apply.template operator()<kLeft>(), odd = apply.template operator()<kRight>();
  const auto zipped = EachChannel([&](int k) { return Zip<32>(even[k], odd[k]); });
  return {EachChannel([&](int k) { return zipped[k][0]; }),
          EachChannel([&](int k) { return zipped[k][1]; })};
}

// One copy serves both front ends and all that may follow the output curve.
template <StageSet kStages>
[[gnu::noinline, gnu::flatten]] PixelGroup BlockColorGroupToLinear(
    const RgbOutContext& context, const GroupComponents& components) {
  return {BlockColorRowToLinear<kStages, kTopLeft, kTopRight>(context, components),
          BlockColorRowToLinear<kStages, kBottomLeft, kBottomRight>(context, components)};
}

constexpr OutputStages BlockColorOutputStages(StageSet stages, FormatLayout format) {
  return {.format = format,
          .curve = TakesIntegerPath(stages, format)   ? CurveLookup::kInteger
                   : format.sample == SampleType::kU8 ? CurveLookup::kTruncating
                                                      : CurveLookup::kInterpolating,
          .meanSaturation = stages.meanSaturation,
          .foldsVideoRange = false,
          .lut3d = stages.lut3d};
}

// Converts one group: 16 pixels on each of two rows. The context's type picks the front end.
template <class Context, StageSet kStages, FormatLayout kFormat>
void RgbOutRowKernel(const Context& context, std::byte* outRow0, std::byte* outRow1,
                     PackedPosition sample, PackedPosition color) {
  const GroupComponents components = [&] {
    if constexpr (std::is_same_v<Context, WeightedRgbOutContext>) {
      return InterpolateBlockColorWeighted(context, sample, color);
    } else {
      return InterpolateBlockColor(context, sample, color);
    }
  }();
  constexpr StageSet kBeforeCurve{kStages.lumaChromaBlend, kStages.highlightBlend,
                                  kStages.gamutBlend};
  PixelGroup pixels = BlockColorGroupToLinear<kBeforeCurve>(context, components);
  ApplyOutputStages<BlockColorOutputStages(kStages, kFormat)>(
      context, context.SaturationCoefficient, pixels, {outRow0, outRow1});
}

}  // namespace zenthra
