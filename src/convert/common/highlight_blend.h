// Raises channels near their clipping point toward a level set by the others, so that blown
// highlights do not take on a tint.
#pragma once

#include "convert/common/pixels.h"
#include "convert/common/stage_context.h"

namespace zenthra {

ZENTHRA_INLINE void HighlightBlend(Rgb& c, const HighlightBlendRecord& record) {
  const auto ramp = [&](F32x8 v) { return Ramp(v * record.RampSlope + record.RampOffset); };
  // Read once: the second step does not see the first one raise the reference.
  const F32x8 reference = c[record.ReferenceChannel];
#pragma GCC unroll 2
  for (const BlendStep& step : record.Steps) {
    const F32x8 x = c[step.Source], y = c[step.Target];
    const F32x8 base = reference * step.ReferenceWeight;
    const F32x8 level = (x * step.SourceWeight - base) * (0.5f - ramp(x) * 0.5f) + base;
    c[step.Target] = y < level ? (level - y) * ramp(y) + y : y;
  }
}

}  // namespace zenthra
