/*
 * Draws two pictures from formulas alone. Render calls a colour function once per pixel, row by
 * row, and rounds the result to 8 bits. The test card lays soft-edged layers over each other with
 * Mix; the grainy scene adds up noise from Hash and Blotches, which depends only on position and
 * seed.
 */
#include "support/test_pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zenthra::support {
namespace {

using Color = std::array<double, 3>;

RgbImage Render(int width, int height, auto colorAt) {
  RgbImage image{width, height, {}};
  image.pixels.reserve(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::ranges::transform(colorAt(x, y), image.pixels.emplace_back().begin(), [](double v) {
        return static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5);
      });
    }
  }
  return image;
}

Color Grey(double v) { return {v, v, v}; }

Color Mix(Color a, const Color& b, double share) {
  // The share is clamped here, so callers can pass a ramp that runs far beyond 0 and 1.
  for (int k = 0; k < 3; ++k) a[k] += (b[k] - a[k]) * std::clamp(share, 0.0, 1.0);
  return a;
}

// 0 is red, 1/3 green, 2/3 blue.
Color Hue(double turns) {
  const auto channel = [&](int k) {
    return 0.5 + 0.45 * std::cos(2 * std::numbers::pi * (turns - k / 3.0));
  };
  return {channel(0), channel(1), channel(2)};
}

Color Bar(int i) {
  constexpr Color kBars[] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                             {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
  // The test card asks for bars -1 and 8 at the picture's sides, and the clamp gives them the
  // outermost colours. Mixing with grey keeps channels between 0.125 and 0.875.
  return Mix(Grey(0.5), kBars[std::clamp(i, 0, 7)], 0.75);
}

// Uniform in -1 to 1.
double Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x9E3779B1 ^ y * 0x85EBCA77 ^ seed * 0xC2B2AE3D;
  h = (h ^ h >> 16) * 0x7FEB352D;
  h = (h ^ h >> 15) * 0x846CA68B;
  return (h ^ h >> 16) / 2147483648.0 - 1;
}

// Random values on a grid of 2^scale pixels, interpolated between its points.
double Blotches(int x, int y, int scale, uint32_t seed) {
  const auto share = [&](int v) {
    return (v & ((1 << scale) - 1)) / static_cast<double>(1 << scale);
  };
  const auto row = [&](int below) {
    // Adding the scale to the seed gives each scale its own grid. A new seed must therefore stay
    // clear of the sums already in use, such as 100 + 8.
    const double left = Hash(x >> scale, (y >> scale) + below, seed + scale);
    return left + (Hash((x >> scale) + 1, (y >> scale) + below, seed + scale) - left) * share(x);
  };
  const double top = row(0);
  return top + (row(1) - top) * share(y);
}

}  // namespace

RgbImage MakeTestCard(int width, int height) {
  // Edges are a few pixels soft, as a lens would leave them.
  constexpr double kSoftness = 4;
  return Render(width, height, [&](int x, int y) {
    const double u = (x + 0.5) / width, v = (y + 0.5) / height;
    // Takes a signed distance from an edge: 2 pixels before it gives 0, the edge itself 0.5, and 2
    // pixels after it 1.
    const auto past = [&](double pixels) { return pixels / kSoftness + 0.5; };

    // Picks the nearest of the nine bar boundaries. At width 800, x = 99 is half a pixel before
    // boundary 1, so the colour is 37.5% of the way from bar 0 to bar 1.
    const int edge = static_cast<int>(std::lround(u * 8));
    Color color = Mix(Bar(edge - 1), Bar(edge), past((u - edge / 8.0) * width));
    color = Mix(color, Mix(Hue(u), Grey(0.1), (v - 0.25) / 0.8), past((v - 0.25) * height));
    color = Mix(color, Grey(u), past((v - 0.85) * height));

    for (int ball = 0; ball < 3; ++ball) {
      const double radius = 0.2 * height;
      // Distances are in radii; scaling by width and height separately keeps the balls round in a
      // picture of any proportions.
      const double dx = (u - (ball + 1) / 4.0) * width / radius, dy = (v - 0.55) * height / radius;
      const double light = std::hypot(dx + 0.35, dy + 0.4);
      const Color shaded =
          Mix(Mix(Hue(ball / 3.0), Grey(0), light * 0.55), Grey(1), std::exp(-18 * light * light));
      color = Mix(color, shaded, past((1 - std::hypot(dx, dy)) * radius));
    }
    return color;
  });
}

RgbImage MakeGrainyScene(int width, int height) {
  return Render(width, height, [](int x, int y) {
    // The hard threshold on smooth noise is what makes the sharp edges.
    const bool object = Blotches(x, y, 8, 100) + 0.3 * Blotches(x, y, 5, 100) > 0.1;
    const double roughness = 0.55 + 0.45 * Blotches(x, y, 9, 200);
    double level = object ? 0.62 : 0.38;
    for (int scale = 1; scale <= 7; ++scale) {
      // Coarser scales count for more, from 0.032 at scale 1 to 0.128 at scale 7. Roughness, from
      // 0.1 to 1, damps only scales 1 to 4, so fine detail varies from place to place.
      level += (scale < 5 ? roughness : 1) * 0.016 * (scale + 1) * Blotches(x, y, scale, 0);
    }

    const double warm =
        0.2 * Blotches(x, y, 9, 300) + 0.05 * Blotches(x, y, 3, 300) + 0.15 * object;
    const double green = 0.15 * Blotches(x, y, 8, 400);
    const double grain = 0.015 * (Hash(x, y, 500) + Hash(x, y, 501));
    return Color{level * (1 + warm) + grain + 0.01 * Hash(x, y, 502), level * (1 + green) + grain,
                 level * (1 - warm) + grain + 0.01 * Hash(x, y, 503)};
  });
}

}  // namespace zenthra::support
