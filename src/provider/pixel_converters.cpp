/*
 * Turns a run-time description of a conversion into an index and returns the converter stored
 * there, without running it. An unknown fourcc or null params gives null.
 */
#include <algorithm>

#include "provider/converter_tables.h"
#include "provider/selection.h"

namespace zenthra {

PixelConvertFn SelectPixelConverter(bool blockColorSource, uint32_t fourcc, bool altFrontEnd,
                                    const ConversionParams* params, bool bottomUpRows,
                                    bool use3DTable) {
  const FormatLayout* format = std::ranges::find(kPixelFormats, fourcc, &FormatLayout::fourcc);
  if (format == std::end(kPixelFormats) || params == nullptr) return nullptr;

  // Not `!= 0`, which a NaN would pass.
  const bool saturates = params->SaturationCoefficient < 0 || params->SaturationCoefficient > 0;
  // Highlight blend with bottom-up rows and a 3D table, for example, gives 1 + 4 + 8 = 13.
  const int combo = (params->HighlightBlendOn ? kComboHighlightBlend : 0) |
                    (saturates ? kComboMeanSaturation : 0) |
                    (bottomUpRows ? kComboBottomUpRows : 0) | (use3DTable ? kCombo3DTable : 0) |
                    (params->GamutBlendOn ? kComboGamutBlend : 0) |
                    (params->LumaChromaBlendOn ? kComboLumaChromaBlend : 0);
  const ConverterTable& table = blockColorSource ? kBlockColorConverters : kLumaChromaConverters;
  // The format's position in kPixelFormats is part of the index, so the tables follow that array's
  // order.
  return table[ConverterIndex(altFrontEnd, combo, static_cast<int>(format - kPixelFormats))];
}

}  // namespace zenthra
