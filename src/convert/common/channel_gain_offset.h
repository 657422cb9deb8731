// White balance and exposure.
#pragma once

#include "convert/common/pixels.h"
#include "convert/common/stage_context.h"

namespace zenthra {

// Without the highlight blend, the channels are clipped at a common white instead.
template <bool kClipped>
ZENTHRA_INLINE void ChannelGainOffset(Rgb& c, const GainOffsetBlock& block) {
  c = EachChannel([&](int k) {
    const F32x8 p = c[k] * block.gain[k] + block.offset[k];
    return kClipped ? Min(p, Splat(kLinearWhite)) : p;
  });
}

}  // namespace zenthra
