/*
 * Works out how much memory one call touches: in bytes for a slice's outputs, in sample offsets
 * for the planes a converter reads. OutputSizesOf takes the strides from the job, so SetPitches or
 * another writer of them has to run first. Both kinds of reckoning stop at the last row's own data
 * and leave out the rest of its pitch. The offsets from PlaneExtentsOf can be negative, for reads
 * that begin before the plane pointer.
 */
#include "support/host_contract.h"

#include <algorithm>

#include "tables/block_shapes.h"

namespace zenthra::support {
namespace {

// Rows of `length` that start `pitch` apart.
size_t Span(size_t rows, size_t pitch, size_t length) {
  // Three rows of 16 at a pitch of 20 need 56, not 60. Zero rows must be caught first, since `rows
  // - 1` would wrap round in size_t.
  return rows == 0 || length == 0 ? 0 : (rows - 1) * pitch + length;
}

}  // namespace

int PackedRecordSize(int mode, int level) {
  if (mode == 0 && level == 3) return 12;
  return 2 * (CoefficientShape(mode, level, Plane::kLuma).Size() +
              CoefficientShape(mode, level, Plane::kChroma).Size());
}

void SetPitches(SliceJob& job, int mode, int level, int slack) {
  const auto pitch = [&](int perMacroblock) {
    // The slack is added once per row, in the unit of the field, and the sum has to fit in 16 bits
    // or the cast drops its top.
    return static_cast<uint16_t>(job.MacroblocksPerRow * perMacroblock + slack);
  };
  job.EntriesPerRow = pitch(1);
  job.LumaCoeffAdvance = pitch(16);
  job.ChromaCoeffAdvance = pitch(8);
  job.LumaRowStride = pitch(2 * SampleShape(mode, level, Plane::kLuma).width);
  job.ChromaRowStride = pitch(SampleShape(mode, level, Plane::kChroma).width);
}

SliceOutputSizes OutputSizesOf(uint8_t output, int mode, int level, const SliceJob& job) {
  const size_t rows = job.MacroblockRows, columns = job.MacroblocksPerRow;
  SliceOutputSizes sizes;
  sizes.macroblockBytes =
      Span(rows, job.EntrySize * job.EntriesPerRow, columns * (mode == 0 ? 1 : job.EntrySize));

  if (output == kDecodeSamples) {
    const BlockShape luma = SampleShape(mode, level, Plane::kLuma);
    const BlockShape chroma = SampleShape(mode, level, Plane::kChroma);
    sizes.luma = 2 * Span(rows * luma.height, job.LumaRowStride, columns * 2 * luma.width);
    sizes.chroma = 2 * Span(rows * chroma.height, job.ChromaRowStride, columns * chroma.width);

    // The deblocking variant's number is also the size of its class entries.
    const size_t deblockMode = job.Header->FormatBits >> 1 & 3;
    // Turns deblocking modes 0 to 3 into 0, 1, 1 and 2, unless bits 3 and 4 hold 1, where the mode
    // stands as it is. A variant of 0 makes the second size 0, so the max below keeps the first.
    const size_t variant =
        (job.Header->FormatBits >> 3 & 3) == 1 ? deblockMode : (deblockMode + 1) / 2;
    sizes.macroblockBytes =
        std::max(sizes.macroblockBytes, variant * Span(rows, job.EntriesPerRow, columns));
  } else if (output == kDecodePackedCoefficients) {
    sizes.luma = 2 * Span(rows, job.EntriesPerRow, columns) * PackedRecordSize(mode, level);
  } else if (mode == 0) {
    sizes.luma = Span(rows, 16 * job.LumaCoeffAdvance, columns * 256);
    sizes.chroma = Span(rows, 8 * job.ChromaCoeffAdvance, columns * 64);
  }
  return sizes;
}

PixelConvertFn GetConverter(const KernelProvider& provider, Source source, PixelFormat format,
                            const ConversionParams& params, bool bottomUpRows, bool use3DTable) {
  // Two flags tell the four sources apart: mosaic sets neither, full resolution only this one,
  // interpolating only block colour, weighted both.
  const bool altFrontEnd = source == Source::kFullResolution || source == Source::kWeighted;
  return provider.GetPixelConverter(IsBlockColor(source), format, altFrontEnd, &params,
                                    bottomUpRows, use3DTable);
}

std::array<PlaneExtent, 3> PlaneExtentsOf(Source source, const ConversionParams& params,
                                          const DestRect& rect, int stride, int firstRow,
                                          int rowCount) {
  // A window of a plane, widened up and left by `before` and down and right by `after`.
  const auto window = [](ptrdiff_t pitch, ptrdiff_t top, ptrdiff_t left, ptrdiff_t rows,
                         ptrdiff_t columns, int before, int after) {
    return PlaneExtent{(top - before) * pitch + left - before,
                       (top + rows - 1 + after) * pitch + left + columns - 1 + after};
  };

  if (source == Source::kFullResolution) {
    const PlaneExtent all = window(stride, firstRow, rect.x, rowCount, rect.width, 0, 0);
    return {all, all, all};
  }
  if (source == Source::kMosaic) {
    // The shift rounds down where a division would round towards zero, so a band from row 0 starts
    // at chroma row -1. With 16 rows it ends at chroma row 8, which makes 10 rows.
    const int top = (firstRow - 1) >> 1, bottom = (firstRow + rowCount) >> 1;
    const PlaneExtent chroma = window(stride / 2, top, ptrdiff_t{rect.x / 2} - 1, bottom - top + 1,
                                      rect.width / 2 + 2, 0, 0);
    return {window(stride, firstRow, rect.x, rowCount, rect.width, 1, 1), chroma, chroma};
  }

  // From here rows count from the top of the rectangle, while the two cases above count them from
  // the top of the plane.
  const int row = firstRow - static_cast<int>(rect.y), inset = source == Source::kWeighted;
  const auto colors = [&](int before, int after) {
    return window(params.ColorPlaneWidth + 2 * params.ColorOffsetX, row / 2 + params.ColorOffsetY,
                  params.ColorOffsetX, rowCount / 2, rect.width / 2, before, after);
  };
  return {window(stride, row + params.SampleOffsetY + inset, params.SampleOffsetX + inset, rowCount,
                 rect.width, 1, 1),
          colors(0, 1), source == Source::kWeighted ? colors(0, 1) : colors(1, 0)};
}

}  // namespace zenthra::support
