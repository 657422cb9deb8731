// Moves a pixel's colour toward a fixed tint, by a share that depends on its brightness.
#pragma once

#include "convert/block_color/front_ends.h"

namespace zenthra {

ZENTHRA_INLINE void LumaChromaBlend(Components& components, const LumaChromaBlendBlock& params) {
  auto& [a, b, c] = components;
  const F32x8 d = a - params.LumaOffset;
  const F32x8 ramp = Ramp((d - params.RampStart) * params.RampScale);
  const F32x8 t = Ramp(ramp * params.WeightScale + params.WeightOffset);
  b = (d * params.TargetB - b) * t + b;
  c = (d * params.TargetC - c) * t + c;
}

}  // namespace zenthra
