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

// A float format interpolates whatever the stages are; an 8-bit one with gamutBlend and
// meanSaturation gets kTruncatingNanHigh. For an integer format with neither meanSaturation nor
// lut3d the result goes unused, since ApplyOutputStages then takes the integer curve.
constexpr FloatPath LumaChromaFloatPath(StageSet stages, FormatLayout format) {
  return {.curve = format.IsFloat()                    ? CurveForm::kInterpolating
                   : stages.lut3d || stages.gamutBlend ? CurveForm::kTruncatingNanHigh
                                                       : CurveForm::kTruncating,
          .foldsVideoRange = true};
}

// Converts consecutive groups of one row, with chroma at full resolution.
template <StageSet kStages, FormatLayout kFormat>
void GroupConvertKernel(const GroupConvertContext& context, std::byte* dst, const uint16_t* luma,
                        const int16_t* cb, const int16_t* cr, size_t groups) {
  // Left uninitialised because LumaDiffToRgb fills every group of the span before a stage reads
  // it. `groups` must not exceed kBatchGroups.
  PixelGroup storage[kBatchGroups];
  const PixelBatch pixels(storage, groups);

  LumaDiffToRgb(pixels, luma, cb, cr);
  // Naming SourceCurve binds the stage to that base of the context, so Apply copies only the curve
  // into its loop, not the whole context.
  Apply<SourceCurveStage, SourceCurve>(pixels, context);
  if constexpr (kStages.highlightBlend) {
    Apply<HighlightBlend>(pixels, context.HighlightBlendRecord);
    Apply<ChannelGainOffset<false>>(pixels, context.GainOffsetBlock);
  } else {
    Apply<ChannelGainOffset<true>>(
        pixels, GainOffsetBlock{{context.Gain0, context.Gain1, context.Gain2},
                                {context.Offset0, context.Offset1, context.Offset2}});
  }
  if constexpr (kStages.gamutBlend) {
    GamutBlend<kAllFromBlue>(pixels, context.PrimaryMatrix, context.SecondaryMatrix,
                             context.GamutBlendParams, context.GamutPivot);
  } else {
    Apply<DiffMatrix3x2>(pixels, context.PrimaryMatrix);
  }
  // A group is two runs side by side here, so the second starts sixteen pixels on: 128 bytes for
  // Rgba16.
  ApplyOutputStages<kStages, kFormat, LumaChromaFloatPath(kStages, kFormat)>(
      pixels, context, context.Params->SaturationCoefficient,
      {{dst, dst + kRunPixels * kFormat.ElementSize()}, kLumaChromaGroupWidth});
}

}  // namespace zenthra
