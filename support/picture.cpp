/*
 * Turns 8-bit sRGB pixels into luma and colour-difference planes by way of linear light and a
 * square-root code. The constructor sizes the planes for the chroma layout, and ToLumaChroma fills
 * them in one pass over the pixels.
 */
#include "support/picture.h"

#include <cmath>

namespace zenthra::support {
namespace {

SamplePlane<int16_t> ChromaPlane(int width, int height, ChromaLayout layout) {
  // For an even width, a margin of 1 here against 2 in luma gives exactly half the stride: width
  // 64 has strides 34 and 68.
  if (layout == ChromaLayout::kMosaic) return {width / 2, height / 2, 1};
  return {width, height, 2};
}

}  // namespace

LumaChromaPicture::LumaChromaPicture(int width, int height, ChromaLayout layout)
    : luma(width, height, 2), cb(ChromaPlane(width, height, layout)), cr(cb) {}

double SrgbToLinear(double coded) {
  return coded <= 0.04045 ? coded / 12.92 : std::pow((coded + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double linear) {
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

LumaChromaPicture ToLumaChroma(const RgbImage& image, ChromaLayout layout) {
  std::array<int, 256> codes;
  for (int i = 0; i < 256; ++i) {
    codes[i] = static_cast<int>(std::lround(kWhiteCode * std::sqrt(SrgbToLinear(i / 255.0))));
  }

  LumaChromaPicture picture(image.width, image.height, layout);
  const int step = layout == ChromaLayout::kMosaic ? 2 : 1;
  auto pixel = image.pixels.begin();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x, ++pixel) {
      const int r = codes[(*pixel)[0]], g = codes[(*pixel)[1]], b = codes[(*pixel)[2]];
      picture.luma.At(y, x) = static_cast<uint16_t>((r + 2 * g + b + 2) / 4);
      // With a step of 1 both tests hold for every pixel. With 2, each square of four pixels gives
      // Cb from its first and Cr from its last.
      if (y % step == 0 && x % step == 0) {
        picture.cb.At(y / step, x / step) = static_cast<int16_t>((b - g) / 2);
      }
      if (y % step == step - 1 && x % step == step - 1) {
        picture.cr.At(y / step, x / step) = static_cast<int16_t>((r - g) / 2);
      }
    }
  }
  return picture;
}

}  // namespace zenthra::support
