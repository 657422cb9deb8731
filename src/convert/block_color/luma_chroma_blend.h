// Moves a pixel's colour toward a fixed tint, by a share that depends on its brightness.
#pragma once

#include "convert/block_color/front_ends.h"

namespace zenthra {

ZENTHRA_INLINE Components LumaChromaBlend(const Components& v, const LumaChromaBlendBlock& params) {
  const F32x8 d = v.a - params.LumaOffset;
  const F32x8 ramp = Ramp((d - params.RampStart) * params.RampScale);
  const F32x8 t = Ramp(ramp * params.WeightScale + params.WeightOffset);
  return {v.a, (d * params.TargetB - v.b) * t + v.b, (d * params.TargetC - v.c) * t + v.c};
}

}  // namespace zenthra
