/*
 * Refuses a band as a whole at the first test it fails: its rows against the rectangle, then the
 * 3D table, then what its front end needs.
 */
#include "convert/common/band.h"

namespace zenthra {
namespace {

// The largest size whose floats can all be reached by a signed 32-bit index.
constexpr uint32_t kMaxLut3DSize = 894;
constexpr uint32_t kMosaicPhases = 4;

}  // namespace

bool CanConvert(const Band& band, FrontEnd frontEnd, const BandLayout& layout) {
  const DestRect& rect = *band.rect;
  const ConversionParams& params = *band.params;
  if (band.rowCount == 0 || band.firstRow < rect.y ||
      band.firstRow - rect.y + band.rowCount > rect.height) {
    return false;
  }
  if (layout.lut3d &&
      (band.lut3d == nullptr || band.lut3dSize < 2 || band.lut3dSize > kMaxLut3DSize)) {
    return false;
  }
  if (frontEnd == FrontEnd::kMosaic || frontEnd == FrontEnd::kFullResolution) {
    return rect.width >= kLumaChromaGroupWidth &&
           (frontEnd != FrontEnd::kMosaic || params.MosaicPhase < kMosaicPhases);
  }
  // RgbOutRowKernel fills two rows per call, hence the even count. ColorStepX is a divisor in
  // RgbOutContext, so zero has to be refused before a context is built.
  return rect.width >= kBlockColorGroupWidth && band.rowCount % 2 == 0 &&
         int64_t{params.ColumnLimit} <= rect.width && params.ColorStepX != 0 &&
         params.ColorStepY != 0;
}

}  // namespace zenthra
