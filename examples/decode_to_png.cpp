// A host from end to end: makes and codes a test card, loads the library, decodes the card's
// slices, converts the picture to RGBA and saves it as a PNG. host.cpp has the library's part.
//
//   zenthra_example [image.png [library]]
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "examples/host.h"
#include "support/test_pictures.h"

namespace {

using namespace zenthra;
using example::Rgba;

constexpr int kWidth = 1280, kHeight = 720, kMacroblockRowsPerSlice = 6;

// Checked before any work is done, so that a wrong path costs nothing.
void CheckWritable(const std::filesystem::path& path) {
  const std::string problem = "cannot write " + path.string() + ": ";
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  if (!is_directory(folder)) throw std::runtime_error(problem + "no folder " + folder.string());
  if (exists(path) && !is_regular_file(path))
    throw std::runtime_error(problem + "not a regular file");
  if (access(folder.c_str(), W_OK) != 0) throw std::runtime_error(problem + std::strerror(errno));
}

// Under another name until it is whole, so that a failure leaves no partial file.
void WritePng(const std::filesystem::path& path, const std::vector<Rgba>& pixels) {
  const std::string problem = "cannot write " + path.string() + ": ";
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
  CheckWritable(output);
  auto last = std::chrono::steady_clock::now();
  const auto took = [&](const char* step) {
    const auto now = std::chrono::steady_clock::now();
    std::printf("%-14s %8.2f ms\n", step,
                std::chrono::duration<double, std::milli>(now - last).count());
    std::fflush(stdout);  // so that a failure in the next step is reported after this line
    last = now;
  };

  const KernelProvider& provider = example::LoadProvider(library);
  took("load");

  // A real host reads the header, the slice table and the bitstream from a file.
  const support::RgbImage source = support::MakeTestCard(kWidth, kHeight);
  const support::CodedPicture coded =
      EncodePicture(provider, support::MakeHeader(/*mode=*/0, /*qualityIndex=*/12),
                    ToLumaChroma(source, support::ChromaLayout::kMosaic), kMacroblockRowsPerSlice);
  took("make and code");

  support::LumaChromaPicture picture = example::Decode(provider, coded);
  took("decode");
  example::FillMargins(picture);
  const std::unique_ptr<ConversionParams> params = example::MakeParams();
  took("set up");
  const std::vector<Rgba> pixels = example::Convert(provider, *params, picture);
  took("convert");
  WritePng(output, pixels);
  took("write");

  std::printf("%d x %d pixels from %zu bytes in %zu slices, with %s on %d threads\n", kWidth,
              kHeight, coded.bitstream.size(), coded.slices.size(), provider.GetSimdLevelName(),
              example::kThreads);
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
