// One call of a converter: its arguments, the check that they are safe, and where its rows go.
#pragma once

#include <algorithm>
#include <cstddef>

#include "zenthra/convert.h"

namespace zenthra {

// The arguments of a `PixelConvertFn`.
struct Band {
  void* dst;
  const ConversionParams* params;
  const uint16_t* plane0;
  const int16_t* plane1;
  const int16_t* plane2;
  const DestRect* rect;
  uint16_t plane0Stride;
  uint16_t firstRow;
  uint16_t rowCount;
  const float* lut3d;
  uint32_t lut3dSize;
};

enum class FrontEnd { kMosaic, kFullResolution, kInterpolating, kWeighted };

// What a band driver has to know about the converter for which it runs.
struct BandLayout {
  size_t elementSize;
  bool bottomUpRows;
  bool lut3d;
};

// Pixels of a row that a driver converts at a time, and so the least width of a rectangle.
inline constexpr uint32_t kLumaChromaGroupWidth = 32;
inline constexpr uint32_t kBlockColorGroupWidth = 16;

// False for an empty band, and for one that would be written outside itself, read outside the 3D
// table or divide by zero.
bool CanConvert(const Band& band, FrontEnd frontEnd, const BandLayout& layout);

// The most groups that a driver hands to its row kernel at once. Fewer make the passes over them
// too short; more only take stack.
inline constexpr size_t kBatchGroups = 6;

// There is no code for a partial group. The first group of a row starts at column 0, and the second
// starts here, early enough for the last to end with the row.
constexpr uint32_t SecondGroupColumn(uint32_t width, uint32_t groupWidth) {
  return (width - 1) % groupWidth + 1;
}

// Calls convert(column, groups) for the groups of a row: the first, and the others that start
// before `limit`.
void ForEachBatch(uint32_t width, uint32_t groupWidth, int64_t limit, auto convert) {
  convert(0, 1);
  for (int64_t column = SecondGroupColumn(width, groupWidth); column < limit;
       column += kBatchGroups * groupWidth) {
    const size_t left = (limit - column + groupWidth - 1) / groupWidth;
    convert(static_cast<uint32_t>(column), std::min(left, kBatchGroups));
  }
}

// `row` counts from the top of the rectangle.
inline std::byte* DestinationRow(const Band& band, const BandLayout& layout, size_t row) {
  const size_t stored = layout.bottomUpRows ? band.rect->height - 1 - row : row;
  return static_cast<std::byte*>(band.dst) + stored * band.rect->width * layout.elementSize;
}

}  // namespace zenthra
