/*
 * Walks a band's rows and hands each batch of groups to the row kernel. For mosaic sources it
 * first rebuilds the batch's chroma in two stack buffers; full-resolution planes go to the kernel
 * directly. The settings are gathered once, before the first row.
 */
#include "convert/luma_chroma/row_band.h"

#include "convert/luma_chroma/mosaic_chroma.h"
#include "simd/arithmetic.h"

namespace zenthra {

template <FrontEnd kFrontEnd>
void ConvertRowBand(const Band& band, BandLayout layout, GroupConvertFn kernel) {
  constexpr uint32_t kGroup = kLumaChromaGroupWidth;
  // Comes before the context, which already reads through the band's pointers; a refused band
  // returns with no row converted.
  if (!CanConvert(band, kFrontEnd, layout)) return;

  const GroupConvertContext context(band);
  const DestRect rect = *band.rect;
  const size_t stride = band.plane0Stride;
  // The vector conversion is defined for any float; a cast is not.
  const U16x16 floor = Splat16(Truncate(Splat(band.params->DenominatorFloor))[0]);

  for (uint32_t row = band.firstRow; row < uint32_t{band.firstRow} + band.rowCount; ++row) {
    // `row` counts picture rows, since the mosaic's parity depends on it; the destination counts
    // from the rectangle's top.
    std::byte* dstRow = DestinationRow(band, layout, row - rect.y);
    ForEachBatch(rect.width, kGroup, rect.width, [&](size_t offset, size_t groups) {
      const size_t column = rect.x + offset, at = row * stride + column;
      std::byte* dst = dstRow + offset * layout.elementSize;
      if constexpr (kFrontEnd == FrontEnd::kMosaic) {
        alignas(32) int16_t cb[kBatchGroups * kGroup], cr[kBatchGroups * kGroup];
        for (size_t i = 0; i < groups * kGroup; i += kGroup) {
          // Chroma has half the luma stride: row 5, stride 1920 and column 96 give 2 * 960 + 48 =
          // 1968.
          const size_t chromaAt = row / 2 * (stride / 2) + (column + i) / 2;
          InterpolateMosaicChroma(cb + i, cr + i, band.plane0 + at + i, band.plane1 + chromaAt,
                                  band.plane2 + chromaAt, band.plane0Stride, row, floor,
                                  band.params->MosaicPhase);
        }
        kernel(context, dst, band.plane0 + at, cb, cr, groups);
      } else {
        kernel(context, dst, band.plane0 + at, band.plane1 + at, band.plane2 + at, groups);
      }
    });
  }
}

template void ConvertRowBand<FrontEnd::kMosaic>(const Band&, BandLayout, GroupConvertFn);
template void ConvertRowBand<FrontEnd::kFullResolution>(const Band&, BandLayout, GroupConvertFn);

}  // namespace zenthra
