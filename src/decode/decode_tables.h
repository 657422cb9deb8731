// Derives a picture's dequantisation factors and noise amplitudes from its header.
#pragma once

#include "zenthra/decode.h"

namespace zenthra {

void BuildDequantTables(DecodeTables& tables, int level, const PictureHeader& header);

void BuildNoiseAmplitudes(DecodeTables& tables, const PictureHeader& header,
                          const DecodeSettings& settings);

}  // namespace zenthra
