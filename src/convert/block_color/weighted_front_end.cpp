#include "convert/block_color/front_ends.h"
#include "convert/block_color/plane_window.h"

namespace zenthra {
namespace {

// One value for each `PixelClass`: of the pixels of a block, or of the blocks around a quad.
using Corners = std::array<F32x8, kPixelClasses>;

constexpr int kRowOf[kPixelClasses] = {1, 1, 0, 0};
constexpr int kColumnOf[kPixelClasses] = {0, 1, 1, 0};

ZENTHRA_INLINE Corners EachCorner(auto value) {
  return {value(kBottomLeft), value(kBottomRight), value(kTopRight), value(kTopLeft)};
}

ZENTHRA_INLINE F32x8 SumByRows(const Corners& v, const float (&w)[kPixelClasses]) {
  return (v[kBottomLeft] * w[kBottomLeft] + v[kBottomRight] * w[kBottomRight]) +
         (v[kTopRight] * w[kTopRight] + v[kTopLeft] * w[kTopLeft]);
}

ZENTHRA_INLINE F32x8 SumByDiagonals(const Corners& v, const float (&w)[kPixelClasses]) {
  return (v[kBottomLeft] * w[kBottomLeft] + v[kTopRight] * w[kTopRight]) +
         (v[kBottomRight] * w[kBottomRight] + v[kTopLeft] * w[kTopLeft]);
}

// One colour component of a quad's four pixels, from the ratio weights `own` of their samples and
// the `levels` of the blocks around them.
ZENTHRA_INLINE Corners WeightedRatios(const RgbOutContext& context, const int16_t* plane,
                                      PackedPosition color, const ColorRatioWeights& weights,
                                      const Corners& own, const Corners& levels) {
  const Corners colors = EachCorner([&](int block) {
    return ColorValues(context, plane, color, kRowOf[block], kColumnOf[block]);
  });
  return EachCorner([&](int pixel) {
    const auto& w = weights.PositionWeights[2 * kRowOf[pixel] + kColumnOf[pixel]];
    return Quotient(own[pixel] * SumByDiagonals(colors, w), SumByRows(levels, w));
  });
}

}  // namespace

[[gnu::flatten]] void InterpolateBlockColorWeighted(GroupComponents& result,
                                                    const WeightedRgbOutContext& context,
                                                    PackedPosition sample, PackedPosition color) {
  Corners a, own, levelsB, levelsC;
#pragma GCC unroll 4
  for (int block = 0; block < kPixelClasses; ++block) {
    const Corners values = EachCorner([&](int pixel) {
      return CurveValues(context, sample, 2 * kRowOf[block] + kRowOf[pixel],
                         2 * kColumnOf[block] + kColumnOf[pixel]);
    });
    const Corners p = EachCorner([&](int pixel) { return RatioWeight(context, values[pixel]); });
    levelsB[block] = SumByRows(p, context.ColorRatioWeightsB.BlockSumWeights);
    levelsC[block] = SumByRows(p, context.ColorRatioWeightsC.BlockSumWeights);

    // The quad's pixel in this corner is the block's pixel in the opposite one.
    const int inner = (block + 2) % kPixelClasses;
    a[block] = values[inner];
    own[block] = p[inner];
  }

  const Corners b =
      WeightedRatios(context, context.ColorPlaneB, color, context.ColorRatioWeightsB, own, levelsB);
  const Corners c =
      WeightedRatios(context, context.ColorPlaneC, color, context.ColorRatioWeightsC, own, levelsC);
  result = {{{a[0], b[0], c[0]}, {a[1], b[1], c[1]}, {a[2], b[2], c[2]}, {a[3], b[3], c[3]}}};
}

}  // namespace zenthra
