/*
 * Fills in A, B and C for eight blocks at a time. A missing colour is the pixel's own ratio
 * weight, times the sum of the colours at the nearest sites, over the sum of the weights at those
 * sites. B draws on sites one block to the right and below, C on sites one block to the left and
 * above, so a group reads past its own blocks on every side.
 */
#include "convert/block_color/front_ends.h"
#include "convert/block_color/plane_window.h"

namespace zenthra {

[[gnu::flatten]] void InterpolateBlockColor(GroupComponents& result, const RgbOutContext& context,
                                            PackedPosition sample, PackedPosition color) {
  const auto a = [&](int row, int column) { return CurveValues(context, sample, row, column); };
  const auto p = [&](int row, int column) { return RatioWeight(context, a(row, column)); };
  const auto b = [&](int row, int column) {
    return ColorValues(context, context.ColorPlaneB, color, row, column);
  };
  const auto c = [&](int row, int column) {
    return ColorValues(context, context.ColorPlaneC, color, row, column);
  };

  const F32x8 topLeft = a(0, 0), topRight = a(0, 1), bottomLeft = a(1, 0), bottomRight = a(1, 1);
  const F32x8 p00 = RatioWeight(context, topLeft), p01 = RatioWeight(context, topRight);
  const F32x8 p10 = RatioWeight(context, bottomLeft), p11 = RatioWeight(context, bottomRight);

  // A sum of four reuses a sum of two. For B that makes the numerator pair up by rows and the
  // denominator by columns.
  const F32x8 b00 = b(0, 0), b10 = b(1, 0), p02 = p(0, 2);
  const F32x8 bAcross = b00 + b(0, 1), pDown = p00 + p(2, 0);
  // Sums serve instead of means because the count cancels. With site weights 2 and 4, site colours
  // 1 and 2 and a weight of 3 here, 3 * 3 / 6 gives 1.5.
  const F32x8 bTopRight = Quotient(p01 * bAcross, p00 + p02);
  const F32x8 bBottomLeft = Quotient(p10 * (b00 + b10), pDown);
  const F32x8 bBottomRight = Quotient(p11 * (bAcross + (b10 + b(1, 1))), pDown + (p02 + p(2, 2)));

  const F32x8 c00 = c(0, 0), cAbove = c(-1, 0), pAbove = p(-1, 1);
  const F32x8 cAcross = c00 + c(0, -1), pAcross = p11 + p(1, -1);
  const F32x8 cBottomLeft = Quotient(p10 * cAcross, pAcross);
  const F32x8 cTopRight = Quotient(p01 * (c00 + cAbove), p11 + pAbove);
  const F32x8 cTopLeft =
      Quotient(p00 * (cAcross + (cAbove + c(-1, -1))), pAcross + (pAbove + p(-1, -1)));

  result = {{{bottomLeft, bBottomLeft, cBottomLeft},
             {bottomRight, bBottomRight, c00},
             {topRight, bTopRight, cTopRight},
             {topLeft, b00, cTopLeft}}};
}

}  // namespace zenthra
