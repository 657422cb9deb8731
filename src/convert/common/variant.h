// What a converter is built for: its pixel format and its optional stages.
#pragma once

#include <cstddef>

#include "zenthra/convert.h"

namespace zenthra {

enum class SampleType { kU8, kU16, kFloat };
enum class PixelOrder { kRgb, kRgba, kBgra, kPlanar };

struct FormatLayout {
  PixelFormat fourcc;
  SampleType sample;
  PixelOrder order;

  constexpr bool IsFloat() const { return sample == SampleType::kFloat; }
  constexpr int TopCode() const { return sample == SampleType::kU8 ? 0xFF : 0xFFFF; }
  constexpr size_t SampleSize() const { return IsFloat() ? 4 : sample == SampleType::kU16 ? 2 : 1; }
  // Bytes from one pixel of a row to the next.
  constexpr size_t ElementSize() const {
    return SampleSize() * (order == PixelOrder::kPlanar ? 1 : order == PixelOrder::kRgb ? 3 : 4);
  }
};

// In the order of the converter tables.
inline constexpr FormatLayout kPixelFormats[] = {
    {Rgba8, SampleType::kU8, PixelOrder::kRgba},
    {Bgra8, SampleType::kU8, PixelOrder::kBgra},
    {Rgb16, SampleType::kU16, PixelOrder::kRgb},
    {Rgba16, SampleType::kU16, PixelOrder::kRgba},
    {Bgra16, SampleType::kU16, PixelOrder::kBgra},
    {Rgb16Planar, SampleType::kU16, PixelOrder::kPlanar},
    {RgbFloat, SampleType::kFloat, PixelOrder::kRgb},
    {RgbFloatPlanar, SampleType::kFloat, PixelOrder::kPlanar},
    {BgraFloat, SampleType::kFloat, PixelOrder::kBgra},
};

struct StageSet {
  bool lumaChromaBlend = false;
  bool highlightBlend = false;
  bool gamutBlend = false;
  bool meanSaturation = false;  // and video-range expansion, which always follows it
  bool lut3d = false;
};

}  // namespace zenthra
