// The settings of the stages that both kinds of picture share, gathered once per call. They are
// plain numbers: spreading one over a vector costs no more than loading a vector would.
#pragma once

#include <array>

#include "convert/common/band.h"
#include "zenthra/convert.h"

namespace zenthra {

// The host's settings, with every channel number known to be 0, 1 or 2.
struct HighlightBlendRecord : HighlightBlendSettings {
  explicit HighlightBlendRecord(const HighlightBlendSettings& settings);
};

struct GainOffsetBlock {
  std::array<float, 3> gain;
  std::array<float, 3> offset;
};

using DiffMatrix = std::array<std::array<float, 2>, 3>;

struct StageContext {
  explicit StageContext(const Band& band);

  zenthra::HighlightBlendRecord HighlightBlendRecord;
  zenthra::GainOffsetBlock GainOffsetBlock;
  DiffMatrix PrimaryMatrix;
  DiffMatrix SecondaryMatrix;
  zenthra::GamutBlendParams GamutBlendParams;
  float GamutPivot;
  float CurveIndexScale;
  const float* FloatCurveTable;
  uint32_t CurveShift;
  const uint32_t* IntCurveTable;
  const float* Lut3D;
  uint32_t Lut3DSize;
  uint32_t OutputPlaneStride;  // in samples
};

}  // namespace zenthra
