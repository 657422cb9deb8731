// The records and function types of pixel conversion. All layouts are fixed and little-endian; the
// library never reads a `Reserved` field. Channels 0, 1 and 2 are red, green and blue. No pointer
// may be null unless its comment says so.
//
// A pixel passes through these stages, the optional ones in brackets:
//
//   luma-chroma picture:  [mosaic interpolation], to RGB, source curve,
//   block-colour picture: source curve, colour interpolation, [luma-chroma blend], to RGB,
//   then both:            [highlight blend], gain and offset, matrix, [gamut blend], output curve,
//                         [mean saturation, video-range expansion], [3D table], packing.
//
// From the source curve to the output curve, values are linear and white is 65535. No stage clamps
// a value unless its description says so.
//
// Luma-chroma pictures:
// - Mosaic interpolation: a pixel on a sample's site keeps that sample. Any other pixel
//   interpolates the two nearest samples in its row or column, steered by luma (see
//   `DenominatorFloor`); one between four samples takes the mean of its two diagonal
//   interpolations. Where luma is flat that is the mean of the two or four, rounded half up. The
//   result is an integer within one of the range of the samples used. That holds for luma 0 to
//   32767 and chroma -4094 to 4094; beyond them the 16-bit arithmetic can wrap.
// - To RGB: R = Y - Cb/2 + 3Cr/2, G = Y - (Cb + Cr)/2, B = Y + 3Cb/2 - Cr/2, exactly, each clamped
//   to 0..4095. So the source curve receives 0 to 4095 in steps of 1/2, and should give 0 to 65535:
//   for a square law, `QuadA` = 65535 / 4095^2 and the rest 0.
//
// Block-colour pictures:
// - Source curve: each sample, 0 to 65535, becomes its level A, white 65535; each colour sample
//   becomes a component B or C on the same scale (see `SourceCurve::SignedBias`).
// - Colour interpolation gives every pixel a B and a C, taking colour to be proportional to
//   P = max(`DenominatorFloor`, A - `BlackLevel`) nearby:
//   - interpolating front end: B is sited on the top-left pixel of each block, C on the
//     bottom-right one. A pixel on a site keeps its block's value; any other gets P * (the sum of
//     the values at the two nearest sites in its row or column, or at the four diagonal ones) /
//     (the sum of the P at those sites).
//   - weighted front end: P * sum(w[j] * value[j]) / sum(w[j] * level[j]) over the four blocks j
//     around the pixel, w its `PositionWeights` and level[j] the sum of `BlockSumWeights`[i] * P
//     over the four samples i of block j.
//   Divisions start from the processor's reciprocal estimate.
// - To RGB: R = A - 2B/3 + 4C/3, G = A - 2B/3 - 2C/3, B = A + 4B/3 - 2C/3, each clamped to
//   0..65535; a NaN, such as 0/0 from weights that are all zero, gives 65535.
//
// Both:
// - Highlight blend: see `HighlightBlendSettings`. Gain and offset: see `ChannelOffset`. Matrix:
//   see `PrimaryMatrix`. Gamut blend: see `GamutBlendParams`.
// - Output curve: `CurveTable` takes linear values to codes, or to output values, 0 to 1 for the
//   full range.
// - Mean saturation and video-range expansion (see `SaturationCoefficient`) work on output values:
//   v - 3k * (v - the mean of the three), then v * 256/219 - 16/219, which luma-chroma pictures
//   without the 3D table fold into packing (see `PixelFormat`).
// - 3D table: the pixel, each channel clamped to 0..0.9999 and multiplied by `lut3dSize` - 1, falls
//   in a cube of grid points; its fractions in the cube, f1 >= f2 >= f3, order the axes. The result
//   weighs the four grid points met on the way from the cube's low corner to its high one, one axis
//   at a time in that order, by 1 - f1, f1 - f2, f2 - f3 and f3. It takes output values, and the
//   table holds output values.
// - Packing: see `PixelFormat`.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zenthra {

/// The output layouts. Each value is the FourCC in its comment, first character in the top byte.
/// Planes follow each other, each as large as the whole rectangle. Alpha is always opaque: 255,
/// 65535 or 1. Integer formats store codes: those of `CurveTable::Codes` as they are, or for an
/// output value v, round-half-even(clamp(v * top, 0, top)) with top 255 or 65535. Luma-chroma
/// pictures with the video-range expansion and without the 3D table fold that expansion into the
/// scale: for v as mean saturation leaves it, round-half-even(clamp(v * a + b, 0, top)) in float
/// arithmetic, with a = f(f(256/219) * top), b = f(f(-16/219) * top) and f the nearest float. The
/// code can differ by one from that of expanding first. Float formats store output values as they
/// are, unclamped.
enum PixelFormat : std::uint32_t {
  Rgba8 = 0x72676261,           ///< "rgba": 8-bit R, G, B, A
  Bgra8 = 0x62677261,           ///< "bgra": 8-bit B, G, R, A
  Rgb16 = 0x3136696C,           ///< "16il": 16-bit R, G, B
  Rgba16 = 0x3136616C,          ///< "16al": 16-bit R, G, B, A
  Bgra16 = 0x31366C61,          ///< "16la": 16-bit B, G, R, A
  Rgb16Planar = 0x3136706C,     ///< "16pl": 16-bit planes R, G, B
  RgbFloat = 0x66333273,        ///< "f32s": float R, G, B
  RgbFloatPlanar = 0x66333270,  ///< "f32p": float planes R, G, B
  BgraFloat = 0x66333261,       ///< "f32a": float B, G, R, A
};

/// The curve L that undoes the coding of sample values: a line below `Knee`, a parabola from there.
/// It takes codes, 0 to 4095 (luma-chroma R, G and B) or 0 to 65535 (block-colour samples), and
/// should give linear values, white 65535. Nothing clamps what it gives.
struct SourceCurve {
  float LinearSlope;   ///< L(v) = LinearSlope * v + LinearOffset below the knee.
  float LinearOffset;  ///< See `LinearSlope`.
  float QuadA;         ///< L(v) = Q(v) = (QuadA * v + QuadB) * v + QuadC from the knee on.
  float QuadB;         ///< See `QuadA`.
  float QuadC;         ///< See `QuadA`.
  float Knee;          ///< Where the line ends.
  /// A block-colour sample s stands for sign(s) * (Q(4 |s| + Knee) - SignedBias) / 2, where the
  /// sign of 0 is +. So with SignedBias = Q(Knee), 0 stands for 0.
  float SignedBias;
};
static_assert(offsetof(SourceCurve, LinearOffset) == 4 && offsetof(SourceCurve, QuadA) == 8);
static_assert(offsetof(SourceCurve, QuadB) == 12 && offsetof(SourceCurve, QuadC) == 16);
static_assert(offsetof(SourceCurve, Knee) == 20 && offsetof(SourceCurve, SignedBias) == 24);
static_assert(sizeof(SourceCurve) == 28);

/// How the weighted front end rebuilds one colour component. Each run of four weights is in the
/// order bottom-left, bottom-right, top-right, top-left.
struct ColorRatioWeights {
  /// For a pixel at 2 * (row parity) + (column parity): the weights of the four blocks around it.
  float PositionWeights[4][4];
  /// The weights of a block's four samples in that block's level. Where the picture is flat, its
  /// colour comes back, but for rounding, when they add up to 1.
  float BlockSumWeights[4];
};
static_assert(offsetof(ColorRatioWeights, BlockSumWeights) == 64);
static_assert(sizeof(ColorRatioWeights) == 80);

/// One step of the highlight blend. Channel numbers are clamped to 0 to 2.
struct BlendStep {
  std::int16_t Target;    ///< The channel that may be raised.
  std::int16_t Source;    ///< The channel that, with the reference, sets the level to raise it to.
  float ReferenceWeight;  ///< Factor of the reference channel in that level.
  float SourceWeight;     ///< Factor of the source channel in that level.
};
static_assert(offsetof(BlendStep, Source) == 2 && offsetof(BlendStep, ReferenceWeight) == 4);
static_assert(offsetof(BlendStep, SourceWeight) == 8 && sizeof(BlendStep) == 12);

/// The highlight blend raises channels that are close to clipping toward a level set by the others.
/// Each step takes base = ReferenceWeight * reference and level = base + (SourceWeight * source -
/// base) * (1 - r(source)) / 2, and raises a target below the level to target + (level - target) *
/// r(target). Values are linear.
struct HighlightBlendSettings {
  float RampSlope;                ///< r(v) = clamp(RampSlope * v + RampOffset, 0, 1).
  float RampOffset;               ///< See `RampSlope`.
  std::int32_t ReferenceChannel;  ///< Read once, before the first step. Clamped to 0 to 2.
  BlendStep Steps[2];             ///< Applied in order; the second sees the first one's result.
};
static_assert(offsetof(HighlightBlendSettings, RampOffset) == 4);
static_assert(offsetof(HighlightBlendSettings, ReferenceChannel) == 8);
static_assert(offsetof(HighlightBlendSettings, Steps) == 12);
static_assert(sizeof(HighlightBlendSettings) == 36);

/// The gamut blend moves saturated pixels from the primary matrix's result O toward the
/// secondary's, T: to O + w * (T - O). It measures O less `GamutPivot` in each channel: the sum s
/// of the three, at least 0.0001, and the saturation sat = (s + largest - 4 * smallest) / (2 s).
/// Then w = ramp * Strength * (1 - wanted / sat), or 0 where sat <= 0. Nothing clamps w.
struct GamutBlendParams {
  float LumaRampSlope;   ///< ramp = clamp(LumaRampSlope * s + LumaRampOffset, 0, 1).
  float LumaRampOffset;  ///< See `LumaRampSlope`.
  float SatSlope;        ///< wanted = SatSlope * sat + SatOffset above the knee, else sat.
  float SatOffset;       ///< See `SatSlope`.
  float Strength;        ///< Scales w.
  float SatKnee;         ///< Saturation (0 grey, 1 a pure primary) up to which pixels stay.
};
static_assert(offsetof(GamutBlendParams, LumaRampOffset) == 4);
static_assert(offsetof(GamutBlendParams, SatSlope) == 8);
static_assert(offsetof(GamutBlendParams, SatOffset) == 12);
static_assert(offsetof(GamutBlendParams, Strength) == 16);
static_assert(offsetof(GamutBlendParams, SatKnee) == 20 && sizeof(GamutBlendParams) == 24);

/// The luma-chroma blend moves the colour components of a block-colour pixel toward targets that
/// are proportional to d, its level above `BlackLevel`: B becomes B + share * (d * TargetB - B),
/// and C likewise.
struct LumaChromaBlendParams {
  float RampStart;     ///< ramp = clamp((d - RampStart) * RampScale, 0, 1).
  float RampScale;     ///< See `RampStart`.
  float WeightOffset;  ///< The share of the way is clamp(ramp * WeightScale + WeightOffset, 0, 1).
  float WeightScale;   ///< See `WeightOffset`.
  float TargetB;       ///< Component B moves toward d * TargetB.
  float TargetC;       ///< Component C moves toward d * TargetC.
};
static_assert(offsetof(LumaChromaBlendParams, RampScale) == 4);
static_assert(offsetof(LumaChromaBlendParams, WeightOffset) == 8);
static_assert(offsetof(LumaChromaBlendParams, WeightScale) == 12);
static_assert(offsetof(LumaChromaBlendParams, TargetB) == 16);
static_assert(offsetof(LumaChromaBlendParams, TargetC) == 20);
static_assert(sizeof(LumaChromaBlendParams) == 24);

inline constexpr int kCurveTableSize = 32768;

/// The output curve, in the form that the chosen converter reads. It takes each channel's linear
/// value v as the matrix or the gamut blend leaves it.
union CurveTable {
  /// Integer formats without mean saturation and without the 3D table: the output codes, below 256
  /// for the 8-bit formats and below 65536 for the others. Entry
  /// min(round-half-even(v), 2^31 - 1) >> `CurveShift` is read, the index clamped to 0..32767, so
  /// that with a shift of 1 white, 65535, reads the last entry; a NaN reads entry 0. Codes are
  /// stored as they are. With a larger code, the colour of that pixel and of the next one in its
  /// row is not defined in the 8-bit formats, which still write nothing outside `dst`; "16il" keeps
  /// the low 16 bits; the other 16-bit formats store 65535, and 0 for a code of 2^31 or more.
  std::uint32_t Codes[kCurveTableSize];
  /// Every other converter: output values, 0 to 1 for the full range. With x = v *
  /// `CurveIndexScale`, most read entry x, truncated and clamped to 0..32767. Float formats and the
  /// 16-bit formats of block-colour pictures clamp x to 0..32766 and interpolate linearly between
  /// the entries on either side. So with a scale of 0.5, white reads entry 32767 where x is
  /// truncated and entry 32766 where it is interpolated.
  float Values[kCurveTableSize];
};

/// Every setting of a conversion. It is only read, so any number of calls may share one record.
struct ConversionParams {
  /// Mosaic chroma: the corners of each 2x2 block at which Cb and Cr sit.
  ///
  ///   phase   Cb             Cr
  ///    0      bottom-left    top-right
  ///    1      top-right      bottom-left
  ///    2      bottom-right   top-left
  ///    3      top-left       bottom-right
  std::uint32_t MosaicPhase;
  /// Applied to R, G and B of a luma-chroma picture and to the samples of a block-colour picture.
  zenthra::SourceCurve SourceCurve;
  std::uint8_t Reserved0[4];
  /// The least denominator when colour is interpolated, which keeps small differences from steering
  /// the colour.
  ///
  /// Mosaic chroma: 1 to 32767, of which the integer part counts. Between two neighbours, a pixel's
  /// chroma moves from their mean along their chroma difference as far as its luma lies from the
  /// middle of theirs, measured in units of the larger of this and their luma difference. So luma
  /// differences below it, in luma codes, steer the chroma only part of the way.
  ///
  /// Block colour: above 0. Every sample value less `BlackLevel` that a ratio divides by is first
  /// raised to at least this, so that ratios stay finite at black.
  float DenominatorFloor;
  /// k: multiplies each channel's distance from the mean of the three by 1 - 3k. Any k but zero and
  /// NaN also turns on the expansion of 16/256..235/256 to 0..1.
  float SaturationCoefficient;
  /// See `CurveTable::Codes`. Indices are clamped to the table; from 31 on, every index is 0.
  std::uint32_t CurveShift;
  /// See `CurveTable::Values`. Indices are clamped to the table.
  float CurveIndexScale;
  /// Block colour: black after the source curve; colour is interpolated by ratios above it.
  float BlackLevel;
  /// Gamut blend: subtracted from each channel before saturation and level are measured.
  float GamutPivot;
  /// Channel k becomes blue + m[k][0] * (red - blue) + m[k][1] * (green - blue): grey stays grey.
  float PrimaryMatrix[3][2];
  /// The matrix, of the same form, toward which the gamut blend moves.
  float SecondaryMatrix[3][2];
  /// Added to each channel after its gain. Without highlight blend the sum is limited to 65535;
  /// nothing limits it below.
  float ChannelOffset[3];
  /// Multiplies each channel before the matrix.
  float ChannelGain[3];
  /// Block colour: set it to the rectangle's width. Below that, of the 16-pixel groups (counted
  /// from the right edge) only the first and those that start before this column are converted.
  std::int32_t ColumnLimit;
  std::uint8_t Reserved1[4];
  /// Block colour: the sample-plane column of the rectangle's first pixel; for the weighted front
  /// end, the column before it.
  std::int32_t SampleOffsetX;
  /// Block colour: the same for the row.
  std::int32_t SampleOffsetY;
  /// Block colour: colour-plane rows are ColorPlaneWidth + 2 * ColorOffsetX samples apart.
  std::int32_t ColorPlaneWidth;
  std::uint8_t Reserved2[4];
  /// Block colour: the colour-plane column of the 2x2 block at the two sample offsets.
  std::int32_t ColorOffsetX;
  /// Block colour: the same for the row.
  std::int32_t ColorOffsetY;
  /// Block colour: pixel columns per colour sample. Set it to 2.
  std::int32_t ColorStepX;
  /// Block colour: pixel rows per colour sample. Set it to 2.
  std::int32_t ColorStepY;
  std::uint8_t Reserved3[4];
  /// Weighted front end: the weights of component B (`plane1`).
  ColorRatioWeights ColorRatioWeightsB;
  /// Weighted front end: the weights of component C (`plane2`).
  ColorRatioWeights ColorRatioWeightsC;
  /// Used with `HighlightBlendOn`.
  zenthra::HighlightBlendSettings HighlightBlendSettings;
  /// Used with `GamutBlendOn`.
  zenthra::GamutBlendParams GamutBlendParams;
  /// Used with `LumaChromaBlendOn`.
  zenthra::LumaChromaBlendParams LumaChromaBlendParams;
  /// Non-zero makes `GetPixelConverter` pick a converter with the highlight blend.
  std::uint8_t HighlightBlendOn;
  /// The same for the gamut blend.
  std::uint8_t GamutBlendOn;
  /// The same for the luma-chroma blend, which only block-colour pictures have.
  std::uint8_t LumaChromaBlendOn;
  std::uint8_t Reserved4;
  /// The output curve.
  zenthra::CurveTable CurveTable;
};
static_assert(offsetof(ConversionParams, SourceCurve) == 4);
static_assert(offsetof(ConversionParams, DenominatorFloor) == 36);
static_assert(offsetof(ConversionParams, SaturationCoefficient) == 40);
static_assert(offsetof(ConversionParams, CurveShift) == 44);
static_assert(offsetof(ConversionParams, CurveIndexScale) == 48);
static_assert(offsetof(ConversionParams, BlackLevel) == 52);
static_assert(offsetof(ConversionParams, GamutPivot) == 56);
static_assert(offsetof(ConversionParams, PrimaryMatrix) == 60);
static_assert(offsetof(ConversionParams, SecondaryMatrix) == 84);
static_assert(offsetof(ConversionParams, ChannelOffset) == 108);
static_assert(offsetof(ConversionParams, ChannelGain) == 120);
static_assert(offsetof(ConversionParams, ColumnLimit) == 132);
static_assert(offsetof(ConversionParams, SampleOffsetX) == 140);
static_assert(offsetof(ConversionParams, SampleOffsetY) == 144);
static_assert(offsetof(ConversionParams, ColorPlaneWidth) == 148);
static_assert(offsetof(ConversionParams, ColorOffsetX) == 156);
static_assert(offsetof(ConversionParams, ColorOffsetY) == 160);
static_assert(offsetof(ConversionParams, ColorStepX) == 164);
static_assert(offsetof(ConversionParams, ColorStepY) == 168);
static_assert(offsetof(ConversionParams, ColorRatioWeightsB) == 176);
static_assert(offsetof(ConversionParams, ColorRatioWeightsC) == 256);
static_assert(offsetof(ConversionParams, HighlightBlendSettings) == 336);
static_assert(offsetof(ConversionParams, GamutBlendParams) == 372);
static_assert(offsetof(ConversionParams, LumaChromaBlendParams) == 396);
static_assert(offsetof(ConversionParams, HighlightBlendOn) == 420);
static_assert(offsetof(ConversionParams, GamutBlendOn) == 421);
static_assert(offsetof(ConversionParams, LumaChromaBlendOn) == 422);
static_assert(offsetof(ConversionParams, CurveTable) == 424);
static_assert(sizeof(ConversionParams) == 131496);

/// The part of the picture that the destination buffer holds; fewer than 2^32 pixels.
struct DestRect {
  std::uint32_t x;       ///< First picture column. Block-colour converters do not use it.
  std::uint32_t y;       ///< First picture row.
  std::uint32_t width;   ///< Pixels per row.
  std::uint32_t height;  ///< Rows.
};
static_assert(offsetof(DestRect, y) == 4 && offsetof(DestRect, width) == 8);
static_assert(offsetof(DestRect, height) == 12 && sizeof(DestRect) == 16);

/// Converts picture rows `firstRow` to `firstRow` + `rowCount` - 1. Bands that share no row may be
/// converted at once.
///
/// `dst` holds all of `rect`, rows tightly packed, whichever band is converted; it needs no
/// alignment. `plane0` has `plane0Stride` samples per row. `lut3d`, read only by converters chosen
/// with `use3DTable`, has `lut3dSize`^3 points of three floats, red the slowest axis; the others
/// take null and 0.
///
/// Nothing is clamped at a picture's edges, so the planes must hold the margins named here.
///
/// Luma-chroma pictures: the planes are Y, Cb and Cr, and point at picture row 0, column 0.
/// - Full-resolution chroma has the luma stride. No margin is read.
/// - Mosaic chroma has one sample per 2x2 block and half the luma stride; `rect` x and width are
///   even. One more row and column on every side of the band is read in each plane.
///
/// Block-colour pictures: the planes are the samples and components B and C, one per 2x2 block, and
/// point at their own row 0, column 0. The rectangle's first pixel lies in colour block
/// (`ColorOffsetY`, `ColorOffsetX`) and is sample (`SampleOffsetY`, `SampleOffsetX`), or for the
/// weighted front end (`SampleOffsetY` + 1, `SampleOffsetX` + 1); each later picture row is one
/// sample row further on. The width and `firstRow` - `rect` y are even. One more sample row and
/// column on every side of the band is read, and one more colour row and column:
/// - interpolating front end: below and right in `plane1`, above and left in `plane2`;
/// - weighted front end: below and right in both.
///
/// A call writes nothing when
/// - the band is not inside the rectangle;
/// - the rectangle is narrower than 32 (luma-chroma) or 16 (block colour);
/// - with mosaic chroma, `MosaicPhase` is above 3;
/// - with block colour, `rowCount` is odd, `ColumnLimit` is above the width, or `ColorStepX` or
///   `ColorStepY` is 0;
/// - with the 3D table, `lut3d` is null or `lut3dSize` is outside 2 to 894.
using PixelConvertFn = void (*)(void* dst, const ConversionParams* params,
                                const std::uint16_t* plane0, const std::int16_t* plane1,
                                const std::int16_t* plane2, const DestRect* rect,
                                std::uint16_t plane0Stride, std::uint16_t firstRow,
                                std::uint16_t rowCount, const float* lut3d,
                                std::uint32_t lut3dSize);

}  // namespace zenthra
