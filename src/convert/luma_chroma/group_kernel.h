// The row kernel of the luma-chroma converters.
#pragma once

#include "convert/common/channel_gain_offset.h"
#include "convert/common/gamut_blend.h"
#include "convert/common/highlight_blend.h"
#include "convert/common/output_stages.h"
#include "convert/common/source_curve.h"
#include "convert/luma_chroma/group_context.h"
#include "convert/luma_chroma/luma_diff_to_rgb.h"

namespace zenthra {

template <bool kHighlightBlend, bool kGamutBlend>
ZENTHRA_INLINE Rgb LumaChromaToLinear(const GroupConvertContext& context, F32x8 y, F32x8 cb,
                                      F32x8 cr) {
  const Rgb coded = LumaDiffToRgb(y, cb, cr);
  Rgb p =
      EachChannel([&](int k) { return ApplySourceCurve<NanKnee::kQuadratic>(coded[k], context); });
  if constexpr (kHighlightBlend) {
    p = HighlightBlend(p, context.HighlightBlendRecord);
    p = ChannelGainOffset<false>(p, context.GainOffsetBlock);
  } else {
    p = ChannelGainOffset<true>(p, {{context.Gain0, context.Gain1, context.Gain2},
                                    {context.Offset0, context.Offset1, context.Offset2}});
  }
  const Rgb o = DiffMatrix3x2(p, context.PrimaryMatrix);
  if constexpr (kGamutBlend) {
    return GamutBlend<GamutBracket::kFromBlue>(p, o, context.SecondaryMatrix,
                                               context.GamutBlendParams, context.GamutPivot);
  }
  return o;
}

// The stages before the output curve, for a whole group. One copy serves all pixel formats.
template <bool kHighlightBlend, bool kGamutBlend>
[[gnu::noinline]] PixelGroup LumaChromaGroupToLinear(const GroupConvertContext& context,
                                                     const uint16_t* luma, const int16_t* cb,
                                                     const int16_t* cr) {
  PixelGroup pixels;
  for (size_t run = 0; run < pixels.size(); ++run) {
    const auto y = WidenUnsigned(Load<U16x16>(luma + run * kRunPixels));
    const auto b = WidenSigned(Load<U16x16>(cb + run * kRunPixels));
    const auto r = WidenSigned(Load<U16x16>(cr + run * kRunPixels));
#pragma GCC unroll 2
    for (int i = 0; i < 2; ++i) {
      pixels[run][i] = LumaChromaToLinear<kHighlightBlend, kGamutBlend>(
          context, ToFloat(y[i]), ToFloat(b[i]), ToFloat(r[i]));
    }
  }
  return pixels;
}

constexpr OutputStages LumaChromaOutputStages(StageSet stages, FormatLayout format) {
  const CurveLookup truncating = stages.lut3d || stages.gamutBlend ? CurveLookup::kTruncatingNanHigh
                                                                   : CurveLookup::kTruncating;
  return {.format = format,
          .curve = TakesIntegerPath(stages, format) ? CurveLookup::kInteger
                   : format.IsFloat()               ? CurveLookup::kInterpolating
                                                    : truncating,
          .meanSaturation = stages.meanSaturation,
          .foldsVideoRange = stages.meanSaturation && !format.IsFloat() && !stages.lut3d,
          .lut3d = stages.lut3d};
}

// Converts one group of pixels of a row, with chroma at full resolution.
template <StageSet kStages, FormatLayout kFormat>
void GroupConvertKernel(const GroupConvertContext& context, std::byte* dst, const uint16_t* luma,
                        const int16_t* cb, const int16_t* cr) {
  PixelGroup pixels =
      LumaChromaGroupToLinear<kStages.highlightBlend, kStages.gamutBlend>(context, luma, cb, cr);
  ApplyOutputStages<LumaChromaOutputStages(kStages, kFormat)>(
      context, context.Params->SaturationCoefficient, pixels,
      {dst, dst + kRunPixels * kFormat.ElementSize()});
}

}  // namespace zenthra
