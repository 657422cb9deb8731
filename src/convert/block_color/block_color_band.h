// The band driver of the block-colour converters.
#pragma once

#include "convert/block_color/rgb_out_context.h"
#include "convert/common/band.h"

namespace zenthra {

template <class Context>
using RgbOutRowFn = void (*)(const Context& context, std::byte* outRow0, std::byte* outRow1,
                             PackedPosition sample, PackedPosition color, size_t groups);

// Calls `kernel` for each batch of each pair of rows. `Context` is that of either front end.
template <class Context>
void ConvertBlockColorBand(const Band& band, BandLayout layout, RgbOutRowFn<Context> kernel);

}  // namespace zenthra
