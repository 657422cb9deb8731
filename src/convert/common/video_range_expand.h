// Stretches the video range, 16/256 to 235/256, to the full range.
#pragma once

#include "convert/common/pixels.h"
#include "tables/pinned.h"

namespace zenthra {

inline constexpr float kVideoRangeScale = Pinned(256.0f / 219, 0x3F95A025);
inline constexpr float kVideoRangeOffset = Pinned(-16.0f / 219, 0xBD95A025);

// The full range is 0 to kTop. The folded constants are products of the rounded ones above; for
// 65535 that makes them one unit smaller than the exact fractions would be.
template <int kTop>
ZENTHRA_INLINE F32x8 ExpandedTo(F32x8 v) {
  return v * (kVideoRangeScale * kTop) + kVideoRangeOffset * kTop;
}
static_assert(std::bit_cast<uint32_t>(kVideoRangeScale * 255) == 0x43950A85);
static_assert(std::bit_cast<uint32_t>(kVideoRangeScale * 65535) == 0x47959F8F);

ZENTHRA_INLINE void VideoRangeExpand(Rgb& c) {
  c = EachChannel([&](int k) { return ExpandedTo<1>(c[k]); });
}

}  // namespace zenthra
