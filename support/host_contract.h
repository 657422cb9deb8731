// Exactly how much memory the public headers ask a host to provide for one call.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "zenthra/zenthra.h"

namespace zenthra::support {

// In bytes; `chroma` is that of each plane.
struct SliceOutputSizes {
  size_t luma = 0;
  size_t chroma = 0;
  size_t macroblockBytes = 0;
};

// `output` is one of the three `kDecode...` flags.
SliceOutputSizes OutputSizesOf(uint8_t output, int mode, int level, const SliceJob& job);

// Coefficients in one packed record.
int PackedRecordSize(int mode, int level);

// Gives the job's strides and pitches the least values that hold its slice, plus `slack`.
void SetPitches(SliceJob& job, int mode, int level, int slack);

struct FormatInfo {
  PixelFormat fourcc;
  std::string_view name;
  int sampleBytes;
  std::string_view channels;
  bool planar;

  size_t BufferSize(const DestRect& rect) const {
    return size_t{rect.width} * rect.height * channels.size() * sampleBytes;
  }
};

inline constexpr FormatInfo kFormatInfos[] = {
    {Rgba8, "rgba", 1, "RGBA", false},    {Bgra8, "bgra", 1, "BGRA", false},
    {Rgb16, "16il", 2, "RGB", false},     {Rgba16, "16al", 2, "RGBA", false},
    {Bgra16, "16la", 2, "BGRA", false},   {Rgb16Planar, "16pl", 2, "RGB", true},
    {RgbFloat, "f32s", 4, "RGB", false},  {RgbFloatPlanar, "f32p", 4, "RGB", true},
    {BgraFloat, "f32a", 4, "BGRA", false}};

constexpr FormatInfo InfoOf(PixelFormat fourcc) {
  return *std::ranges::find(kFormatInfos, fourcc, &FormatInfo::fourcc);
}

enum class Source { kMosaic, kFullResolution, kInterpolating, kWeighted };
inline constexpr Source kSources[] = {Source::kMosaic, Source::kFullResolution,
                                      Source::kInterpolating, Source::kWeighted};

constexpr bool IsBlockColor(Source source) { return source >= Source::kInterpolating; }

PixelConvertFn GetConverter(const KernelProvider& provider, Source source, PixelFormat format,
                            const ConversionParams& params, bool bottomUpRows, bool use3DTable);

// The first and the last sample that may be read, counted from the plane pointer.
struct PlaneExtent {
  ptrdiff_t first;
  ptrdiff_t last;

  size_t Size() const { return static_cast<size_t>(last - first + 1); }
};

// For a band of at least one row, with colour steps of 2.
std::array<PlaneExtent, 3> PlaneExtentsOf(Source source, const ConversionParams& params,
                                          const DestRect& rect, int stride, int firstRow,
                                          int rowCount);

}  // namespace zenthra::support
