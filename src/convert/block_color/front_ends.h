// The two ways of giving every pixel of a block-colour picture its three components. Both assume
// that colour is proportional to brightness nearby, and so interpolate the ratio of the two.
#pragma once

#include "convert/block_color/rgb_out_context.h"
#include "convert/common/pixels.h"

namespace zenthra {

// The places in a 2x2 block, in the order of the host's weights too.
enum PixelClass { kBottomLeft, kBottomRight, kTopRight, kTopLeft, kPixelClasses };

// A, B and C of eight pixels: A is the pixel's own sample, B and C are its colour.
using Components = Channels<F32x8>;

// A group is eight 2x2 blocks side by side: lane j belongs to block j.
using GroupComponents = std::array<Components, kPixelClasses>;

// B is sited at each block's top-left pixel and C at its bottom-right. Elsewhere they come from the
// two or four nearest sites.
void InterpolateBlockColor(GroupComponents& result, const RgbOutContext& context,
                           PackedPosition sample, PackedPosition color);

// Colour belongs to a whole block. The output lies one row and one column further in, so that each
// of its 2x2 quads has four blocks around it.
void InterpolateBlockColorWeighted(GroupComponents& result, const WeightedRgbOutContext& context,
                                   PackedPosition sample, PackedPosition color);

}  // namespace zenthra
