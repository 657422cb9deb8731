#include "convert/luma_chroma/mosaic_chroma.h"

#include "simd/arithmetic.h"
#include "simd/shuffle.h"

namespace zenthra {
namespace {

struct ChromaSite {
  uint32_t rowParity;
  uint32_t columnParity;
};

// By phase. Cr has the opposite corner.
constexpr ChromaSite kCbSites[] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}};

// A vector holds one pixel of each of the group's 16 column pairs: here the luma of the pixels
// kOffset columns (-1 to 2) to the right of the even ones. Reads columns -1 to 32 at most.
template <int kOffset>
ZENTHRA_INLINE U16x16 LumaColumns(const uint16_t* row) {
  constexpr ByteOrder kEvenThenOdd = {0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15,
                                      0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15};
  const uint16_t* from = kOffset < 1 ? row - 1 : row + 1;
  return Zip<64>(
      ShuffleBytes(LoadHalves<U16x16>(from, from + 16), kEvenThenOdd),
      ShuffleBytes(LoadHalves<U16x16>(from + 8, from + 24), kEvenThenOdd))[(kOffset + 1) % 2];
}

// Four times the chroma between samples c0 and c1, at the place that luma y takes between p and q,
// the lumas at those samples. Where p and q differ by less than `floor`, it tends to the average.
ZENTHRA_INLINE U16x16 DirectionalTerm(U16x16 p, U16x16 y, U16x16 q, U16x16 c0, U16x16 c1,
                                      U16x16 floor) {
  using namespace signed16;
  const U16x16 median = Max(Min(p, q), Min(Max(p, q), y));
  const U16x16 part = Abs(median - p), whole = Abs(q - p);
  const U16x16 lean = 2 * part - whole, rise = 2 * SubtractSaturated(c1, c0);

  const auto numerators = JoinWords(lean * rise, MultiplyHigh(lean, rise));
  const auto denominators = WidenUnsigned(Max(whole, floor));
  const auto quotient = [&](int i) {
    return RoundToEven(ToFloat(numerators[i]) * ReciprocalEstimate(ToFloat(denominators[i])));
  };
  return AddSaturated(NarrowSigned(quotient(0), quotient(1)), 2 * AddSaturated(c0, c1));
}

// `sited` goes to the columns of parity kParity, `between` to the others.
template <int kParity>
ZENTHRA_INLINE void StoreColumns(int16_t* out, U16x16 sited, U16x16 between) {
  const auto pixels = kParity == 0 ? Zip<16>(sited, between) : Zip<16>(between, sited);
  Store(out, LowHalves(pixels[0], pixels[1]));
  Store(out + 16, HighHalves(pixels[0], pixels[1]));
}

// The plane that has samples on this row, in the columns of parity kParity.
template <int kParity>
ZENTHRA_INLINE void InterpolateOnRow(int16_t* out, const uint16_t* luma, const int16_t* chroma,
                                     U16x16 floor) {
  constexpr int kGap = 1 - kParity;
  const U16x16 horizontal = DirectionalTerm(
      LumaColumns<kGap - 1>(luma), LumaColumns<kGap>(luma), LumaColumns<kGap + 1>(luma),
      Load<U16x16>(chroma - kParity), Load<U16x16>(chroma - kParity + 1), floor);
  StoreColumns<kParity>(out, Load<U16x16>(chroma), signed16::ShiftRight(horizontal + 2, 2));
}

// The plane whose samples lie on the rows above and below, in the columns of parity kParity.
template <int kParity>
ZENTHRA_INLINE void InterpolateBetweenRows(int16_t* out, const uint16_t* luma, ptrdiff_t stride,
                                           const int16_t* above, const int16_t* below,
                                           U16x16 floor) {
  constexpr int kGap = 1 - kParity;
  const uint16_t *lumaAbove = luma - stride, *lumaBelow = luma + stride;
  const U16x16 vertical = DirectionalTerm(
      LumaColumns<kParity>(lumaAbove), LumaColumns<kParity>(luma), LumaColumns<kParity>(lumaBelow),
      Load<U16x16>(above), Load<U16x16>(below), floor);
  const U16x16 falling = DirectionalTerm(
      LumaColumns<kGap - 1>(lumaAbove), LumaColumns<kGap>(luma), LumaColumns<kGap + 1>(lumaBelow),
      Load<U16x16>(above - kParity), Load<U16x16>(below - kParity + 1), floor);
  const U16x16 rising = DirectionalTerm(
      LumaColumns<kGap - 1>(lumaBelow), LumaColumns<kGap>(luma), LumaColumns<kGap + 1>(lumaAbove),
      Load<U16x16>(below - kParity), Load<U16x16>(above - kParity + 1), floor);
  StoreColumns<kParity>(out, signed16::ShiftRight(vertical + 2, 2),
                        signed16::ShiftRight(falling + rising + 4, 3));
}

}  // namespace

void InterpolateMosaicChroma(int16_t* cbOut, int16_t* crOut, const uint16_t* lumaAtGroup,
                             const int16_t* cbAtGroup, const int16_t* crAtGroup,
                             uint32_t plane0Stride, uint32_t row, const U16x16& floorVector,
                             uint32_t phase) {
  const ChromaSite cb = kCbSites[phase];
  const bool cbOnRow = cb.rowParity == row % 2;
  int16_t *onRowOut = cbOnRow ? cbOut : crOut, *betweenOut = cbOnRow ? crOut : cbOut;
  const int16_t *onRow = cbOnRow ? cbAtGroup : crAtGroup,
                *between = cbOnRow ? crAtGroup : cbAtGroup;

  const ptrdiff_t chromaStride = plane0Stride / 2;
  const int16_t* above = row % 2 == 0 ? between - chromaStride : between;
  const auto interpolate = [&]<int kOnRowParity>() {
    InterpolateOnRow<kOnRowParity>(onRowOut, lumaAtGroup, onRow, floorVector);
    InterpolateBetweenRows<1 - kOnRowParity>(betweenOut, lumaAtGroup, plane0Stride, above,
                                             above + chromaStride, floorVector);
  };
  cbOnRow == (cb.columnParity == 0) ? interpolate.operator()<0>() : interpolate.operator()<1>();
}

}  // namespace zenthra
