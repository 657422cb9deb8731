// A host from end to end: loads the library, decodes a picture, converts it to RGBA and saves it.
//
//   zenthra_example [image.png [library]]
#include <dlfcn.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/parallel.h"
#include "support/picture_encoder.h"
#include "support/test_pictures.h"
#include "zenthra/zenthra.h"

namespace {

using namespace zenthra;
using support::CodedPicture;
using support::LumaChromaPicture;
using Rgba = std::array<uint8_t, 4>;

constexpr int kWidth = 1280, kHeight = 720, kThreads = 4;

// Step 1. No code of the library may run before the processor is known to have AVX2.
const KernelProvider& LoadProvider(const char* path) {
  if (!__builtin_cpu_supports("avx2")) throw std::runtime_error("this processor has no AVX2");
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  void* entry = library ? dlsym(library, "GetZenthra") : nullptr;
  if (!entry) throw std::runtime_error(std::string("cannot load the library: ") + dlerror());
  return *reinterpret_cast<decltype(&GetZenthra)>(entry)();
}

// Step 2. Tables and decoder are per picture. Slices are independent: each gets a job of its own.
LumaChromaPicture Decode(const KernelProvider& provider, const CodedPicture& coded) {
  constexpr int kLevel = 0, kLumaRows = 8, kChromaRows = 4;  // of a macroblock in mode 0
  DecodeSettings settings{};
  settings.NoiseFillOn = 1;
  DecodeTables tables;
  provider.PrepareDecodeTables(&tables, kLevel, &coded.header, &settings, 0, 0);
  const SliceDecodeFn decode = provider.GetSliceDecoder(kDecodeSamples, kLevel, &coded.header);
  if (!decode) throw std::runtime_error("the picture's header is damaged");

  LumaChromaPicture picture(kWidth, kHeight, support::ChromaLayout::kMosaic);
  std::atomic<int> failedSlice = -1;
  support::ParallelFor(static_cast<int>(coded.slices.size()), kThreads, [&](int i) {
    const support::CodedSlice& slice = coded.slices[i];
    SliceJob job{};
    job.Header = &coded.header;
    std::ranges::copy(slice.offsets, job.SubstreamOffsets);
    std::ranges::copy(slice.sizes, job.SubstreamSizes);
    job.MacroblocksPerRow = coded.macroblocksPerRow;
    job.MacroblockRows = slice.macroblockRows;
    job.LumaOut = &picture.luma.At(slice.firstMacroblockRow * kLumaRows, 0);
    job.Chroma1Out = &picture.cb.At(slice.firstMacroblockRow * kChromaRows, 0);
    job.Chroma2Out = &picture.cr.At(slice.firstMacroblockRow * kChromaRows, 0);
    job.LumaRowStride = static_cast<uint16_t>(picture.luma.Stride());
    job.ChromaRowStride = static_cast<uint16_t>(picture.cb.Stride());
    // Seeded by the slice, so that the noise is the same whichever thread comes first.
    job.RandomState = {0x9E3779B97F4A7C15, static_cast<uint64_t>(i)};
    if (!decode(&job, &tables, coded.bitstream.data())) failedSlice = i;
  });
  if (failedSlice >= 0)
    throw std::runtime_error("slice " + std::to_string(failedSlice) + " is damaged");
  return picture;
}

// Step 3. The mosaic converter reads one row and one column beyond the picture. They get a copy of
// the samples `inset` places inside the edge.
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

// A mirror image keeps every chroma sample on the luma sample that it belongs to.
void FillMargins(LumaChromaPicture& picture) {
  FillMargin(picture.luma, 1);
  FillMargin(picture.cb, 0);
  FillMargin(picture.cr, 0);
}

// Step 4. This picture holds the square root of linear light, and the output is to be sRGB.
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

// Step 5. Every band gets the same buffer and rectangle, and finds its own rows in them.
std::vector<Rgba> Convert(const KernelProvider& provider, const ConversionParams& params,
                          const LumaChromaPicture& picture) {
  constexpr int kBandRows = 16;
  const PixelConvertFn convert =
      provider.GetPixelConverter(/*blockColorSource=*/0, Rgba8, /*altFrontEnd=*/0, &params,
                                 /*bottomUpRows=*/0, /*use3DTable=*/0);
  const DestRect rect{0, 0, kWidth, kHeight};
  std::vector<Rgba> pixels(kWidth * kHeight);
  support::ParallelFor(kHeight / kBandRows, kThreads, [&](int band) {
    convert(pixels.data(), &params, &picture.luma.At(0, 0), &picture.cb.At(0, 0),
            &picture.cr.At(0, 0), &rect, static_cast<uint16_t>(picture.luma.Stride()),
            static_cast<uint16_t>(band * kBandRows), kBandRows, nullptr, 0);
  });
  return pixels;
}

// The rest has nothing to do with the library.

// Under another name until it is whole, so that a failure leaves no partial file.
void WritePng(const std::filesystem::path& path, const std::vector<Rgba>& pixels) {
  const std::string problem = "cannot write " + path.string() + ": ";
  if (exists(path) && !is_regular_file(path))
    throw std::runtime_error(problem + "not a regular file");

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_RGBA;
  const std::string draft = path.string() + "." + std::to_string(getpid()) + ".tmp";
  if (!png_image_write_to_file(&image, draft.c_str(), 0, pixels.data(), 0, nullptr)) {
    throw std::runtime_error(problem + image.message);  // libpng has removed what it wrote
  }
  if (std::rename(draft.c_str(), path.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    std::remove(draft.c_str());
    throw std::runtime_error(problem + reason);
  }
}

void PrintError(const support::RgbImage& source, const std::vector<Rgba>& pixels) {
  double squares = 0;
  int largest = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      const int error = std::abs(pixels[i][k] - source.pixels[i][k]);
      squares += error * error;
      largest = std::max(largest, error);
    }
  }
  std::printf("PSNR: %.1f dB, largest error %d of 255\n",
              10 * std::log10(255.0 * 255 * 3 * static_cast<double>(pixels.size()) / squares),
              largest);
}

void Run(const std::filesystem::path& output, const char* library) {
  auto last = std::chrono::steady_clock::now();
  const auto took = [&](const char* step) {
    const auto now = std::chrono::steady_clock::now();
    std::printf("%-14s %8.2f ms\n", step,
                std::chrono::duration<double, std::milli>(now - last).count());
    std::fflush(stdout);  // so that a failure in the next step is reported after this line
    last = now;
  };

  const KernelProvider& provider = LoadProvider(library);
  took("load");

  // A real host reads the header, the slice table and the bitstream from a file.
  const support::RgbImage source = support::MakeTestCard(kWidth, kHeight);
  const CodedPicture coded = EncodePicture(
      provider, support::MakeHeader(/*mode=*/0, /*qualityIndex=*/12),
      ToLumaChroma(source, support::ChromaLayout::kMosaic), /*macroblockRowsPerSlice=*/6);
  took("make and code");

  LumaChromaPicture picture = Decode(provider, coded);
  took("decode");
  FillMargins(picture);
  const std::unique_ptr<ConversionParams> params = MakeParams();
  took("set up");
  const std::vector<Rgba> pixels = Convert(provider, *params, picture);
  took("convert");
  WritePng(output, pixels);
  took("write");

  std::printf("%d x %d pixels from %zu bytes in %zu slices, with %s on %d threads\n", kWidth,
              kHeight, coded.bitstream.size(), coded.slices.size(), provider.GetSimdLevelName(),
              kThreads);
  PrintError(source, pixels);
  std::printf("Image: %s\n", absolute(output).c_str());
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc > 3 || (argc > 1 && argv[1][0] == '-')) {
    throw std::runtime_error("the arguments are [image.png [library]]");
  }
  Run(argc > 1 ? argv[1] : "zenthra.png", argc > 2 ? argv[2] : ZENTHRA_LIBRARY);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "zenthra_example: %s\n", error.what());
  return 1;
}
