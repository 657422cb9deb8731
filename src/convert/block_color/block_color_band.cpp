#include "convert/block_color/block_color_band.h"

#include <type_traits>

namespace zenthra {

template <class Context>
void ConvertBlockColorBand(const Band& band, BandLayout layout, RgbOutRowFn<Context> kernel) {
  constexpr bool kWeighted = std::is_same_v<Context, WeightedRgbOutContext>;
  constexpr int32_t kGroup = kBlockColorGroupWidth;
  if (!CanConvert(band, kWeighted ? FrontEnd::kWeighted : FrontEnd::kInterpolating, layout)) return;

  const Context context(band);
  const ConversionParams& params = *band.params;
  // The weighted front end adds these itself.
  const uint32_t sampleOffsetX = kWeighted ? 0 : params.SampleOffsetX;
  const uint32_t sampleOffsetY = kWeighted ? 0 : params.SampleOffsetY;
  const uint32_t colorOffsetX = params.ColorOffsetX, colorOffsetY = params.ColorOffsetY;
  const auto secondGroup = static_cast<int32_t>(SecondGroupColumn(band.rect->width, kGroup));
  const uint32_t colorsPerGroup = kGroup / params.ColorStepX;

  const auto firstRow = static_cast<int32_t>(band.firstRow - band.rect->y);
  for (int32_t row = firstRow; row < firstRow + band.rowCount; row += 2) {
    std::byte* outRow0 = DestinationRow(band, layout, row);
    std::byte* outRow1 = DestinationRow(band, layout, row + 1);
    const uint32_t colorRow = colorOffsetY + row / params.ColorStepY;
    const auto convertGroup = [&](uint32_t column, uint32_t colorColumn) {
      const size_t offset = column * layout.elementSize;
      kernel(context, outRow0 + offset, outRow1 + offset,
             {sampleOffsetX + column, sampleOffsetY + row}, {colorOffsetX + colorColumn, colorRow});
    };

    convertGroup(0, 0);
    uint32_t colorColumn = secondGroup / params.ColorStepX;
    for (uint32_t column = secondGroup; int64_t{column} < params.ColumnLimit; column += kGroup) {
      convertGroup(column, colorColumn);
      colorColumn += colorsPerGroup;
    }
  }
}

template void ConvertBlockColorBand(const Band&, BandLayout, RgbOutRowFn<RgbOutContext>);
template void ConvertBlockColorBand(const Band&, BandLayout, RgbOutRowFn<WeightedRgbOutContext>);

}  // namespace zenthra
