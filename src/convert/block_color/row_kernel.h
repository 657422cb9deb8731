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

// Entry i belongs to vector i of a group, so this holds only while each vector is still one
// PixelClass, before ClassesToRuns. Top-left pixels take the form (p2 - O) + S, the other three T
// - O.
inline constexpr GamutBrackets kTopLeftFromBlue = [] {
  GamutBrackets brackets;
  brackets.fill(GamutBracket::kFromMatrix);
  brackets[kTopLeft] = GamutBracket::kFromBlue;
  return brackets;
}();

// The stages between the front end and the output curve, which turn every eight pixels of
// `components` into red, green and blue.
template <StageSet kStages>
ZENTHRA_INLINE void ApplyColorStages8(const LumaChromaBlendBlock& lumaChromaBlend,
                                      const GamutBlendParams& gamutBlend,
                                      const GainOffsetBlock& gainOffset,
                                      const HighlightBlendRecord& highlightBlend,
                                      const DiffMatrix& primaryMatrix, float gamutPivot,
                                      PixelBatch components, const DiffMatrix& secondaryMatrix) {
  // Needs B and C as opponent components, so it has to run before OpponentToRgb overwrites them
  // with green and blue.
  if constexpr (kStages.lumaChromaBlend) Apply<LumaChromaBlend>(components, lumaChromaBlend);
  Apply<OpponentToRgb>(components);
  if constexpr (kStages.highlightBlend) Apply<HighlightBlend>(components, highlightBlend);
  Apply<ChannelGainOffset<!kStages.highlightBlend>>(components, gainOffset);
  if constexpr (kStages.gamutBlend) {
    GamutBlend<kStages.highlightBlend ? kAllFromBlue : kTopLeftFromBlue>(
        components, primaryMatrix, secondaryMatrix, gamutBlend, gamutPivot);
  } else {
    Apply<DiffMatrix3x2>(components, primaryMatrix);
  }
}

// From the four pixel classes to the runs of the upper and the lower row.
[[gnu::noinline]] inline void ClassesToRuns(PixelBatch pixels) {
  for (PixelGroup& group : pixels) {
    for (int k = 0; k < 3; ++k) {
      const auto top = Zip<32>(group[kTopLeft][k], group[kTopRight][k]);
      const auto bottom = Zip<32>(group[kBottomLeft][k], group[kBottomRight][k]);
      // Both zips are finished before the first store, because slots 0 and 1 are also kBottomLeft
      // and kBottomRight. Afterwards the slots hold two vectors of the upper row and then two of
      // the lower, as OutputPacker reads them with 2 * i and 2 * i + 1.
      group[0][k] = top[0], group[1][k] = top[1], group[2][k] = bottom[0], group[3][k] = bottom[1];
    }
  }
}

constexpr FloatPath BlockColorFloatPath(FormatLayout format) {
  // Truncating drops the fraction of an index: 10.75 reads entry 10, where interpolating goes
  // three quarters of the way to entry 11.
  return {.curve =
              format.sample == SampleType::kU8 ? CurveForm::kTruncating : CurveForm::kInterpolating,
          .foldsVideoRange = false};
}

// Converts consecutive groups of a pair of rows. The context's type picks the front end.
template <class Context, StageSet kStages, FormatLayout kFormat>
void RgbOutRowKernel(const Context& context, std::byte* outRow0, std::byte* outRow1,
                     PackedPosition sample, PackedPosition color, size_t groups) {
  // Room for one batch, so `groups` must not exceed kBatchGroups; ForEachBatch keeps to that.
  GroupComponents storage[kBatchGroups];
  const PixelBatch pixels(storage, groups);

  for (GroupComponents& group : pixels) {
    if constexpr (std::is_same_v<Context, WeightedRgbOutContext>) {
      InterpolateBlockColorWeighted(group, context, sample, color);
    } else {
      InterpolateBlockColor(group, context, sample, color);
    }
    // Both positions move on by 16 pixels, each in the columns of its own plane: with a ColorStepX
    // of 2, colour moves by 8. The unsigned sums wrap, so a negative start column still works.
    sample.column += kBlockColorGroupWidth;
    color.column += context.ColorColumnsPerGroup;
  }
  ApplyColorStages8<kStages>(context.LumaChromaBlendParams, context.GamutBlendParams,
                             context.GainOffsetBlock, context.HighlightBlendRecord,
                             context.PrimaryMatrix, context.GamutPivot, pixels,
                             context.SecondaryMatrix);
  // Has to follow the colour stages, since GamutBlend picks its bracket by pixel class.
  ClassesToRuns(pixels);
  ApplyOutputStages<kStages, kFormat, BlockColorFloatPath(kFormat)>(
      pixels, context, context.SaturationCoefficient, {{outRow0, outRow1}, kBlockColorGroupWidth});
}

}  // namespace zenthra
