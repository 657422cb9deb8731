// Picks kernels from the dispatch tables. `KernelProviderInterface` documents the arguments.
#pragma once

#include "zenthra/convert.h"
#include "zenthra/decode.h"

namespace zenthra {

SliceDecodeFn SelectSliceDecoder(uint8_t flags, int level, const PictureHeader& header);

PixelConvertFn SelectPixelConverter(bool blockColorSource, uint32_t fourcc, bool altFrontEnd,
                                    const ConversionParams* params, bool bottomUpRows,
                                    bool use3DTable);

}  // namespace zenthra
