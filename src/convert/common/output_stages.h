// The end of every row kernel: from the output curve to the destination.
#pragma once

#include "convert/common/curve_lookup.h"
#include "convert/common/mean_saturation.h"
#include "convert/common/output_packer.h"
#include "convert/common/stage_context.h"
#include "convert/common/tetrahedral_lut3d.h"
#include "convert/common/video_range_expand.h"

namespace zenthra {

template <OutputStages kStages>
ZENTHRA_INLINE Rgb ApplyFloatCurve(const StageContext& context, float saturation,
                                   const Rgb& linear) {
  Rgb c = EachChannel([&](int k) {
    return FloatCurveLookup<kStages.curve>(linear[k], context.CurveIndexScale,
                                           context.FloatCurveTable);
  });
  if constexpr (kStages.meanSaturation) {
    c = MeanSaturation(c, saturation);
    if constexpr (!kStages.foldsVideoRange) c = VideoRangeExpand(c);
  }
  return c;
}

// What the packer takes: codes for the integer formats, the values themselves for the float ones.
template <OutputStages kStages>
ZENTHRA_INLINE auto Encode(const StageContext& context, const Rgb& c) {
  constexpr int kTop = kStages.format.TopCode();
  if constexpr (kStages.format.IsFloat()) {
    return c;
  } else if constexpr (kStages.curve == CurveLookup::kInteger) {
    return EachChannel(
        [&](int k) { return IntegerCurveLookup(c[k], context.CurveShift, context.IntCurveTable); });
  } else {
    const Rgb scaled = kStages.foldsVideoRange
                           ? VideoRangeExpand<kTop>(c)
                           : EachChannel([&](int k) { return c[k] * float{kTop}; });
    // Clamped before it is converted, so that no value is too large to come out white.
    return EachChannel([&](int k) { return RoundToEven(ClampNanLow(scaled[k], kTop)); });
  }
}

// Writes the group's two runs at `dst`. One copy serves all kernels that end alike.
template <OutputStages kStages>
[[gnu::noinline]] void ApplyOutputStages(const StageContext& context, float saturation,
                                         PixelGroup& pixels, std::array<std::byte*, 2> dst) {
  if constexpr (kStages.curve != CurveLookup::kInteger) {
    for (Run<F32x8>& run : pixels) {
      for (Rgb& c : run) c = ApplyFloatCurve<kStages>(context, saturation, c);
    }
  }
  if constexpr (kStages.lut3d) TetrahedralLut3D(pixels, context.Lut3D, context.Lut3DSize);
  for (size_t i = 0; i < pixels.size(); ++i) {
    OutputPacker<kStages.format>(
        dst[i],
        std::array{Encode<kStages>(context, pixels[i][0]), Encode<kStages>(context, pixels[i][1])},
        context.OutputPlaneStride);
  }
}

}  // namespace zenthra
