// The settings that the band driver hands to a luma-chroma row kernel.
#pragma once

#include "convert/common/stage_context.h"

namespace zenthra {

struct GroupConvertContext : StageContext, SourceCurve {
  explicit GroupConvertContext(const Band& band)
      : StageContext(band), SourceCurve(band.params->SourceCurve), Params(band.params) {}

  float Gain0 = GainOffsetBlock.gain[0], Offset0 = GainOffsetBlock.offset[0];
  float Gain1 = GainOffsetBlock.gain[1], Offset1 = GainOffsetBlock.offset[1];
  float Gain2 = GainOffsetBlock.gain[2], Offset2 = GainOffsetBlock.offset[2];
  const ConversionParams* Params;
};

}  // namespace zenthra
