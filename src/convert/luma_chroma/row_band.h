// The band driver of the luma-chroma converters.
#pragma once

#include "convert/common/band.h"
#include "convert/luma_chroma/group_context.h"

namespace zenthra {

using GroupConvertFn = void (*)(const GroupConvertContext& context, std::byte* dst,
                                const uint16_t* luma, const int16_t* cb, const int16_t* cr,
                                size_t groups);

// Calls `kernel` for each batch of each row. kFrontEnd is kMosaic or kFullResolution.
template <FrontEnd kFrontEnd>
void ConvertRowBand(const Band& band, BandLayout layout, GroupConvertFn kernel);

}  // namespace zenthra
