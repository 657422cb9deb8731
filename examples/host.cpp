#include "examples/host.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <string>

#include "support/parallel.h"

namespace zenthra::example {
namespace {

using support::CodedPicture;
using support::LumaChromaPicture;

// The mosaic converter reads one row and one column beyond the picture. They get a copy of the
// samples `inset` places inside the edge.
template <class Sample>
void FillMargin(support::SamplePlane<Sample>& plane, int inset) {
  const int width = plane.Width(), height = plane.Height();
  for (int y = 0; y < height; ++y) {
    plane.At(y, -1) = plane.At(y, inset);
    plane.At(y, width) = plane.At(y, width - 1 - inset);
  }
  std::copy_n(&plane.At(inset, -1), width + 2, &plane.At(-1, -1));
  std::copy_n(&plane.At(height - 1 - inset, -1), width + 2, &plane.At(height, -1));
}

}  // namespace

// No code of the library may run before the processor is known to have AVX2.
const KernelProvider& LoadProvider(const char* path) {
  if (!__builtin_cpu_supports("avx2")) throw std::runtime_error("this processor has no AVX2");
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  void* entry = library ? dlsym(library, "GetZenthra") : nullptr;
  if (!entry) throw std::runtime_error(std::string("cannot load the library: ") + dlerror());
  return *reinterpret_cast<decltype(&GetZenthra)>(entry)();
}

SliceJob StreamJobOf(const CodedPicture& coded, int slice) {
  SliceJob job{};
  job.Header = &coded.header;
  std::ranges::copy(coded.slices[slice].offsets, job.SubstreamOffsets);
  std::ranges::copy(coded.slices[slice].sizes, job.SubstreamSizes);
  job.MacroblocksPerRow = coded.macroblocksPerRow;
  job.MacroblockRows = coded.slices[slice].macroblockRows;
  // Seeded by the slice, so that the noise is the same whichever thread comes first.
  job.RandomState = {0x9E3779B97F4A7C15, static_cast<uint64_t>(slice)};
  return job;
}

// Tables and decoder are per picture. Slices are independent: each gets a job of its own. The
// stream has no per-macroblock fields and its deblocking has fixed weights, so no decoder needs
// `MacroblockBytes`.
LumaChromaPicture Decode(const KernelProvider& provider, const CodedPicture& coded) {
  constexpr int kLevel = 0, kLumaRows = 8, kChromaRows = 4;  // of a macroblock in mode 0
  DecodeSettings settings{};
  settings.NoiseFillOn = 1;
  DecodeTables tables;
  provider.PrepareDecodeTables(&tables, kLevel, &coded.header, &settings, 0, 0);
  const SliceDecodeFn decode = provider.GetSliceDecoder(kDecodeSamples, kLevel, &coded.header);
  if (!decode) throw std::runtime_error("the picture's header is damaged");

  LumaChromaPicture picture(coded.macroblocksPerRow * 16, coded.macroblockRows * kLumaRows,
                            support::ChromaLayout::kMosaic);
  std::atomic<int> failedSlice = -1;
  support::ParallelFor(static_cast<int>(coded.slices.size()), kThreads, [&](int i) {
    SliceJob job = StreamJobOf(coded, i);
    const int firstRow = coded.slices[i].firstMacroblockRow;
    job.LumaOut = &picture.luma.At(firstRow * kLumaRows, 0);
    job.Chroma1Out = &picture.cb.At(firstRow * kChromaRows, 0);
    job.Chroma2Out = &picture.cr.At(firstRow * kChromaRows, 0);
    job.LumaRowStride = static_cast<uint16_t>(picture.luma.Stride());
    job.ChromaRowStride = static_cast<uint16_t>(picture.cb.Stride());
    if (!decode(&job, &tables, coded.bitstream.data())) failedSlice = i;
  });
  if (failedSlice >= 0)
    throw std::runtime_error("slice " + std::to_string(failedSlice) + " is damaged");
  return picture;
}

// A mirror image keeps every chroma sample on the luma sample that it belongs to.
void FillMargins(LumaChromaPicture& picture) {
  FillMargin(picture.luma, 1);
  FillMargin(picture.cb, 0);
  FillMargin(picture.cr, 0);
}

std::unique_ptr<ConversionParams> MakeParams() {
  auto params = std::make_unique<ConversionParams>();  // all zero: no optional stage
  params->MosaicPhase = support::kMosaicPhase;
  params->DenominatorFloor = 64;  // luma differences below this do not steer the chroma

  // To linear light, 0 to 65535. With a knee of 0 the whole curve is the parabola.
  params->SourceCurve.QuadA = 65535.0f / support::kWhiteCode / support::kWhiteCode;
  // No white balance, and the same primaries.
  std::ranges::fill(params->ChannelGain, 1);
  params->PrimaryMatrix[0][0] = params->PrimaryMatrix[1][1] = 1;

  // From linear light, halved to fit the table, to 8-bit codes.
  params->CurveShift = 1;
  for (int i = 0; i < kCurveTableSize; ++i) {
    const double srgb = support::LinearToSrgb(i / (kCurveTableSize - 1.0));
    params->CurveTable.Codes[i] = static_cast<uint32_t>(std::lround(255 * srgb));
  }
  return params;
}

// Every band gets the same buffer and rectangle, and finds its own rows in them.
std::vector<Rgba> Convert(const KernelProvider& provider, const ConversionParams& params,
                          const LumaChromaPicture& picture) {
  constexpr int kBandRows = 16;
  const PixelConvertFn convert =
      provider.GetPixelConverter(/*blockColorSource=*/0, Rgba8, /*altFrontEnd=*/0, &params,
                                 /*bottomUpRows=*/0, /*use3DTable=*/0);
  const int width = picture.luma.Width(), height = picture.luma.Height();
  const DestRect rect{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  std::vector<Rgba> pixels(static_cast<size_t>(width) * height);
  const int bands = (height + kBandRows - 1) / kBandRows;
  support::ParallelFor(bands, kThreads, [&](int band) {
    const int firstRow = band * kBandRows;
    convert(pixels.data(), &params, &picture.luma.At(0, 0), &picture.cb.At(0, 0),
            &picture.cr.At(0, 0), &rect, static_cast<uint16_t>(picture.luma.Stride()),
            static_cast<uint16_t>(firstRow),
            static_cast<uint16_t>(std::min(kBandRows, height - firstRow)), nullptr, 0);
  });
  return pixels;
}

}  // namespace zenthra::example
