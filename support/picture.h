// Pictures in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zenthra::support {

// 8-bit sRGB, rows top-down.
struct RgbImage {
  int width;
  int height;
  std::vector<std::array<uint8_t, 3>> pixels;
};

// A plane of samples with a margin all round it.
template <class Sample>
class SamplePlane {
 public:
  SamplePlane(int width, int height, int margin)
      : width_(width),
        height_(height),
        margin_(margin),
        samples_(static_cast<size_t>(Stride()) * (height + 2 * margin)) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return width_ + 2 * margin_; }
  Sample& At(int row, int column) { return samples_[IndexOf(row, column)]; }
  const Sample& At(int row, int column) const { return samples_[IndexOf(row, column)]; }
  bool operator==(const SamplePlane&) const = default;

 private:
  size_t IndexOf(int row, int column) const {
    return static_cast<size_t>(row + margin_) * Stride() + column + margin_;
  }

  int width_, height_, margin_;
  std::vector<Sample> samples_;
};

enum class ChromaLayout { kMosaic, kFullResolution };

// Where the mosaic pictures made here have their chroma: Cb top-left, Cr bottom-right.
inline constexpr uint32_t kMosaicPhase = 3;

// The margins keep mosaic chroma at half the luma stride, as converters want it.
struct LumaChromaPicture {
  LumaChromaPicture(int width, int height, ChromaLayout layout);

  SamplePlane<uint16_t> luma;
  SamplePlane<int16_t> cb, cr;
};

// The sRGB curve, both ways, on 0 to 1.
double SrgbToLinear(double coded);
double LinearToSrgb(double linear);

// Red, green and blue are coded in 12 bits as the square root of linear light.
inline constexpr int kWhiteCode = 4095;
LumaChromaPicture ToLumaChroma(const RgbImage& image, ChromaLayout layout);

}  // namespace zenthra::support
