/*
 * Instantiates a block-color converter for every table index, which fixes the context and row
 * kernel that the shared band driver runs.
 */
#include "convert/block_color/block_color_band.h"
#include "convert/block_color/row_kernel.h"
#include "provider/converter_tables.h"

namespace zenthra {
namespace {

struct BlockColor {
  template <ConverterVariant kVariant>
  static void Convert(const Band& band) {
    using Context = std::conditional_t<kVariant.altFrontEnd, WeightedRgbOutContext, RgbOutContext>;
    // Row order is passed in the layout alone, so top-down and bottom-up variants share a kernel.
    ConvertBlockColorBand<Context>(band, kVariant.layout,
                                   RgbOutRowKernel<Context, kVariant.stages, kVariant.format>);
  }
};

}  // namespace

constinit const ConverterTable kBlockColorConverters = MakeConverterTable<BlockColor>();

}  // namespace zenthra
