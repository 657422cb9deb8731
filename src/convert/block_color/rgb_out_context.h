// The settings and planes that the band driver hands to a block-colour row kernel.
#pragma once

#include "convert/common/stage_context.h"

namespace zenthra {

// A place in a plane. The host's offsets may be negative, so both halves, and all arithmetic on
// them, are 32-bit two's complement.
struct PackedPosition {
  uint32_t column;
  uint32_t row;
};

struct LumaChromaBlendBlock : LumaChromaBlendParams {
  float LumaOffset;
};

struct RgbOutContext : StageContext {
  explicit RgbOutContext(const Band& band) : RgbOutContext(band, *band.params) {}

  const uint16_t* SamplePlane;
  const int16_t* ColorPlaneB;
  const int16_t* ColorPlaneC;
  uint32_t SampleStride;
  uint32_t ColorPlaneStride;
  uint32_t ColorColumnsPerGroup;
  zenthra::SourceCurve SourceCurve;
  float BlackLevel;
  float DenominatorFloor;
  LumaChromaBlendBlock LumaChromaBlendParams;
  float SaturationCoefficient;

 private:
  RgbOutContext(const Band& band, const ConversionParams& params)
      : StageContext(band),
        SamplePlane(band.plane0),
        ColorPlaneB(band.plane1),
        ColorPlaneC(band.plane2),
        SampleStride(band.plane0Stride),
        ColorPlaneStride(
            static_cast<uint32_t>(params.ColorPlaneWidth + int64_t{2} * params.ColorOffsetX)),
        ColorColumnsPerGroup(int32_t{kBlockColorGroupWidth} / params.ColorStepX),
        SourceCurve(params.SourceCurve),
        BlackLevel(params.BlackLevel),
        DenominatorFloor(params.DenominatorFloor),
        LumaChromaBlendParams{params.LumaChromaBlendParams, params.BlackLevel},
        SaturationCoefficient(params.SaturationCoefficient) {}
};

struct WeightedRgbOutContext : RgbOutContext {
  explicit WeightedRgbOutContext(const Band& band) : RgbOutContext(band), Params(band.params) {}

  const ConversionParams* Params;
  ColorRatioWeights ColorRatioWeightsB = Params->ColorRatioWeightsB;
  ColorRatioWeights ColorRatioWeightsC = Params->ColorRatioWeightsC;
};

}  // namespace zenthra
