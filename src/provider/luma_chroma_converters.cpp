#include "convert/luma_chroma/group_kernel.h"
#include "convert/luma_chroma/row_band.h"
#include "provider/converter_tables.h"

namespace zenthra {
namespace {

// These pictures have no luma-chroma blend, so entries that differ only in it share a kernel.
constexpr StageSet WithoutLumaChromaBlend(StageSet stages) {
  stages.lumaChromaBlend = false;
  return stages;
}

struct LumaChroma {
  template <ConverterVariant kVariant>
  static void Convert(const Band& band) {
    ConvertRowBand<kVariant.altFrontEnd ? FrontEnd::kFullResolution : FrontEnd::kMosaic>(
        band, kVariant.layout,
        GroupConvertKernel<WithoutLumaChromaBlend(kVariant.stages), kVariant.format>);
  }
};

}  // namespace

constinit const ConverterTable kLumaChromaConverters = MakeConverterTable<LumaChroma>();

}  // namespace zenthra
