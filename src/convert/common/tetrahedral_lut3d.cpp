#include "convert/common/tetrahedral_lut3d.h"

#include "simd/shuffle.h"
#include "tables/pinned.h"

namespace zenthra {
namespace {

// Keeps every pixel inside the last cell, so that a cell always has a far corner.
constexpr float kLargestInput = Pinned(0.9999f, 0x3F7FF972);

// The path from a cell's near corner to its far one, along the axes in the order of falling
// fraction, visits the four corners of the pixel's tetrahedron.
struct Tetrahedra {
  std::array<I32x8, 3> corners;  // float indices of the first three; the far one follows from them
  std::array<F32x8, 4> weights;
};

// `steps`: floats from one grid point to the next along each axis.
ZENTHRA_INLINE Tetrahedra Locate(const Rgb& c, int32_t size, const std::array<int32_t, 3>& steps) {
  const Rgb x = EachChannel(
      [&](int k) { return ClampNanHigh(c[k], kLargestInput) * static_cast<float>(size - 1); });
  const Channels<I32x8> cell = EachChannel([&](int k) { return Truncate(x[k]); });
  const Rgb f = EachChannel([&](int k) { return x[k] - ToFloat(cell[k]); });
  const I32x8 near = cell[0] * steps[0] + cell[1] * steps[1] + cell[2] * steps[2];

  // Ties decide which corner gets a weight of zero, which shows when that corner is not finite.
  const I32x8 zeroOverOne = f[1] < f[0], oneOverTwo = f[2] < f[1], twoOverZero = f[0] < f[2];
  const I32x8 firstStep = zeroOverOne & ~twoOverZero  ? Splat(steps[0])
                          : oneOverTwo & ~zeroOverOne ? Splat(steps[1])
                                                      : Splat(steps[2]);
  const I32x8 lastStep = oneOverTwo & ~twoOverZero   ? Splat(steps[2])
                         : zeroOverOne & ~oneOverTwo ? Splat(steps[1])
                                                     : Splat(steps[0]);

  const F32x8 larger = Max(f[0], f[1]), smaller = Min(f[0], f[1]);
  const F32x8 high = Max(larger, f[2]), middle = Max(smaller, Min(larger, f[2]));
  const F32x8 low = Min(smaller, f[2]);
  return {{near, near + firstStep, near + (steps[0] + steps[1] + steps[2]) - lastStep},
          {1.0f - high, high - middle, middle - low, low}};
}

// Four floats from each of eight places. One load for each place and a transposition are much
// faster than three gathers.
ZENTHRA_INLINE std::array<F32x8, 4> LoadPoints(const float* table, const I32x8& index) {
  const auto pair = [&](int lane) {
    return LoadHalves<F32x8>(table + index[lane], table + index[lane + 4]);
  };
  return Transpose(pair(0), pair(1), pair(2), pair(3));
}

ZENTHRA_INLINE Rgb Interpolate(const Tetrahedra& t, const float* table, int32_t diagonal) {
  // The far corner may be the table's last point, so its spare float is the one before it.
  const auto near = LoadPoints(table, t.corners[0]), second = LoadPoints(table, t.corners[1]);
  const auto third = LoadPoints(table, t.corners[2]);
  const auto far = LoadPoints(table + diagonal - 1, t.corners[0]);
  const auto& w = t.weights;
  return EachChannel([&](int k) {
    return (w[0] * near[k] + w[1] * second[k]) + (w[2] * third[k] + w[3] * far[k + 1]);
  });
}

}  // namespace

[[gnu::flatten]] void TetrahedralLut3D(PixelBatch pixels, const float* table, uint32_t size) {
  const auto side = static_cast<int32_t>(size);
  const std::array<int32_t, 3> steps = {3 * side * side, 3 * side, 3};

  PerVector<Tetrahedra> tetrahedra;
  EachVector(pixels, [&](const Rgb& c, size_t i) { tetrahedra[i] = Locate(c, side, steps); });
  EachVector(pixels, [&](Rgb& c, size_t i) {
    c = Interpolate(tetrahedra[i], table, steps[0] + steps[1] + steps[2]);
  });
}

}  // namespace zenthra
