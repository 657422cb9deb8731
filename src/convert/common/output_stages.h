// The end of every row kernel: from the output curve to the destination.
#pragma once

#include "convert/common/curve_lookup.h"
#include "convert/common/mean_saturation.h"
#include "convert/common/output_packer.h"
#include "convert/common/stage_context.h"
#include "convert/common/tetrahedral_lut3d.h"
#include "convert/common/video_range_expand.h"

namespace zenthra {

// What the two kinds of picture do differently here.
struct FloatPath {
  CurveForm curve;
  bool foldsVideoRange;  // into the scaling to codes, where no stage lies between the two
};

template <StageSet kStages, FormatLayout kFormat, FloatPath kPath>
ZENTHRA_INLINE void ApplyOutputStages(PixelBatch pixels, const StageContext& context,
                                      const float& saturation, BatchDestination dst) {
  if constexpr (!kFormat.IsFloat() && !kStages.meanSaturation && !kStages.lut3d) {
    OutputPacker<kFormat, Encoding::kIntegerCurve>(pixels, context, dst);
  } else {
    constexpr bool kFolded = kPath.foldsVideoRange && !kFormat.IsFloat() && !kStages.lut3d;
    Apply<FloatCurveLookup<kPath.curve>>(pixels, context.CurveIndexScale, context.FloatCurveTable);
    if constexpr (kStages.meanSaturation) Apply<MeanSaturation>(pixels, saturation);
    if constexpr (kStages.meanSaturation && !kFolded) Apply<VideoRangeExpand>(pixels);
    if constexpr (kStages.lut3d) TetrahedralLut3D(pixels, context.Lut3D, context.Lut3DSize);
    OutputPacker<kFormat, kFolded ? Encoding::kVideoRange : Encoding::kFullRange>(pixels, context,
                                                                                  dst);
  }
}

}  // namespace zenthra
