// The two tables of pixel converters, and how an entry's index describes it.
#pragma once

#include <array>
#include <iterator>

#include "convert/common/band.h"
#include "convert/common/variant.h"
#include "provider/make_table.h"

namespace zenthra {

// The bits of a converter's variant number.
enum ConverterCombo {
  // Distinct powers of two, because SelectPixelConverter joins them with | and VariantAt tests
  // them one by one.
  kComboHighlightBlend = 1,
  kComboMeanSaturation = 2,
  kComboBottomUpRows = 4,
  kCombo3DTable = 8,
  kComboGamutBlend = 16,
  kComboLumaChromaBlend = 32,
  kCombos = 64,
};

inline constexpr int kFormats = std::size(kPixelFormats);
// The factor 2 is for altFrontEnd, whose entries fill the second half of a table.
inline constexpr int kConverters = 2 * kCombos * kFormats;
using ConverterTable = std::array<PixelConvertFn, kConverters>;

// Only declared here, so that including this header does not instantiate the converters. Each
// table is defined beside its family's driver.
extern const ConverterTable kLumaChromaConverters;
extern const ConverterTable kBlockColorConverters;

// The format varies fastest. If there were 5 formats, an alternative front end with combo 9 and
// format 2 would give (64 + 9) * 5 + 2 = 367. VariantAt would then find format 367 % 5 = 2 and, in
// 367 / 5 = 73, the bits of 64 + 9.
constexpr int ConverterIndex(bool altFrontEnd, int combo, int format) {
  return (altFrontEnd * kCombos + combo) * kFormats + format;
}

// Used as a template argument, so its members must stay public and of types that allow this.
struct ConverterVariant {
  bool altFrontEnd;
  StageSet stages;
  FormatLayout format;
  BandLayout layout;
};

// The inverse of ConverterIndex.
constexpr ConverterVariant VariantAt(int index) {
  // For the second half of the table the quotient also contains kCombos, which overlaps none of
  // the tested bits.
  const auto has = [&](ConverterCombo bit) { return (index / kFormats & bit) != 0; };
  const FormatLayout format = kPixelFormats[index % kFormats];
  return {index >= kCombos * kFormats,
          {.lumaChromaBlend = has(kComboLumaChromaBlend),
           .highlightBlend = has(kComboHighlightBlend),
           .gamutBlend = has(kComboGamutBlend),
           .meanSaturation = has(kComboMeanSaturation),
           .lut3d = has(kCombo3DTable)},
          format,
          {format.ElementSize(), has(kComboBottomUpRows), has(kCombo3DTable)}};
}

// An entry only names its driver and its kernel, in `Family::Convert`.
template <class Family, int kIndex>
void PixelConverter(void* dst, const ConversionParams* params, const uint16_t* plane0,
                    const int16_t* plane1, const int16_t* plane2, const DestRect* rect,
                    uint16_t plane0Stride, uint16_t firstRow, uint16_t rowCount, const float* lut3d,
                    uint32_t lut3dSize) {
  Family::template Convert<VariantAt(kIndex)>({dst, params, plane0, plane1, plane2, rect,
                                               plane0Stride, firstRow, rowCount, lut3d, lut3dSize});
}

template <class Family>
constexpr ConverterTable MakeConverterTable() {
  return MakeTable<kConverters>(
      []<int kIndex>() -> PixelConvertFn { return PixelConverter<Family, kIndex>; });
}

}  // namespace zenthra
