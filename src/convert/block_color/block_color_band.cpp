/*
 * Walks a band two rows at a time and passes batches of column groups to a kernel, which gets both
 * output rows in one call. The driver works out only addresses and positions; the context, built
 * once per band, is shared by all the calls.
 */
#include "convert/block_color/block_color_band.h"

#include <type_traits>

namespace zenthra {

template <class Context>
void ConvertBlockColorBand(const Band& band, BandLayout layout, RgbOutRowFn<Context> kernel) {
  // The context type alone decides which front end the band is checked for.
  constexpr bool kWeighted = std::is_same_v<Context, WeightedRgbOutContext>;
  constexpr uint32_t kGroup = kBlockColorGroupWidth;
  if (!CanConvert(band, kWeighted ? FrontEnd::kWeighted : FrontEnd::kInterpolating, layout)) return;

  const Context context(band);
  const ConversionParams& params = *band.params;
  const uint32_t sampleOffsetX = params.SampleOffsetX, sampleOffsetY = params.SampleOffsetY;
  const uint32_t colorOffsetX = params.ColorOffsetX, colorOffsetY = params.ColorOffsetY;
  const uint32_t secondGroup = SecondGroupColumn(band.rect->width, kGroup);
  const uint32_t secondGroupColor = static_cast<int32_t>(secondGroup) / params.ColorStepX;

  // Rows count from the rectangle's top: a band at row 24 of a rectangle at y 16 starts with row
  // 8.
  const auto firstRow = static_cast<int32_t>(band.firstRow - band.rect->y);
  for (int32_t row = firstRow; row < firstRow + band.rowCount; row += 2) {
    std::byte* outRow0 = DestinationRow(band, layout, row);
    std::byte* outRow1 = DestinationRow(band, layout, row + 1);
    // With a `ColorStepY` of 2, row 6 gives `colorOffsetY` + 3, one colour row per pair.
    const uint32_t colorRow = colorOffsetY + row / params.ColorStepY;
    ForEachBatch(band.rect->width, kGroup, params.ColumnLimit, [&](uint32_t column, size_t groups) {
      // With a step of 2 this is column / 2. Other steps round once for the second group and once
      // for the distance between groups.
      const uint32_t colorColumn =
          column == 0
              ? 0
              : secondGroupColor + (column - secondGroup) / kGroup * context.ColorColumnsPerGroup;
      const size_t offset = column * layout.elementSize;
      kernel(context, outRow0 + offset, outRow1 + offset,
             {sampleOffsetX + column, sampleOffsetY + row}, {colorOffsetX + colorColumn, colorRow},
             groups);
    });
  }
}

// The template's body is visible only here, so another context needs its own instantiation.
template void ConvertBlockColorBand(const Band&, BandLayout, RgbOutRowFn<RgbOutContext>);
template void ConvertBlockColorBand(const Band&, BandLayout, RgbOutRowFn<WeightedRgbOutContext>);

}  // namespace zenthra
