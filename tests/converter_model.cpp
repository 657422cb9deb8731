/*
 * Computes one destination pixel at a time and stores its samples in the format's channel, plane
 * and row order. Convert builds a single PixelModel, which copies pointers but not the planes,
 * settings or table behind them, so these must outlive the call. A pixel runs from its source
 * colour through highlight blend, gain and offset, matrix and gamut blend to either the integer
 * code table or the float curve, saturation and 3D table. The tests compare results byte for byte,
 * so the grouping and operand order of the float arithmetic are part of the result.
 */
#include "tests/converter_model.h"

#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace zenthra::model {
namespace {

using support::Source;
using Pixel = std::array<float, 3>;

constexpr float F(uint32_t bits) { return std::bit_cast<float>(bits); }

// When either operand is NaN the comparison is false and b is returned, so swapping the arguments
// changes the result.
float Min(float a, float b) { return a < b ? a : b; }
float Max(float a, float b) { return a > b ? a : b; }
// NaN comes out as top, because Min returns its second operand: Clamp(NaN, 4095) is 4095.
float Clamp(float v, float top) { return Max(Min(v, top), 0); }

// The estimate's bits are the processor's own, so this is the one thing that plain C++ cannot do.
float Estimate(float v) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(v))); }

// Refines the quotient once from its remainder, so the last bits can differ from a / b. A zero
// divisor gives NaN, since the estimate is infinite.
float Divide(float a, float b) {
  const float r = Estimate(b), q = a * r;
  return q + r * (a - b * q);
}

int Saturate16(float v) { return static_cast<int>(std::clamp(v, -32768.0f, 32767.0f)); }
// Keeps the low 16 bits as a signed number: 40000 becomes -25536, where Saturate16 gives 32767.
int Wrap16(int v) { return static_cast<int16_t>(v); }

class PixelModel : Conversion {
 public:
  explicit PixelModel(const Conversion& conversion) : Conversion(conversion) {}

  // The bits of the three samples of the pixel at (row, column) of the rectangle.
  std::array<uint32_t, 3> Samples(int row, int column) const {
    // Block colour takes positions within the rectangle, since its offsets come from the settings;
    // the other sources index the planes by picture position.
    Pixel c =
        blockColor_ ? BlockColorRgb(row, column) : LumaChromaRgb(row + rect.y, column + rect.x);
    if (p_.HighlightBlendOn) BlendHighlights(c);
    for (int k = 0; k < 3; ++k) {
      c[k] = p_.ChannelGain[k] * c[k] + p_.ChannelOffset[k];
      if (!p_.HighlightBlendOn) c[k] = Min(c[k], 65535);
    }
    Pixel o = Matrix(c, p_.PrimaryMatrix);
    if (p_.GamutBlendOn)
      BlendGamut(o, c, blockColor_ && !p_.HighlightBlendOn && (row % 2 || column % 2));

    if (!isFloat_ && !saturates_ && !lut3d) return {Code(o[0]), Code(o[1]), Code(o[2])};
    for (float& v : o) v = CurveValue(v);
    return Finish(o);
  }

 private:
  float Curve(float v) const {
    const SourceCurve& s = p_.SourceCurve;
    // Both tests choose the quadratic at the knee itself. They differ for NaN: block colour then
    // takes the line, the others the quadratic.
    const bool quadratic = blockColor_ ? s.Knee <= v : !(v < s.Knee);
    return quadratic ? (s.QuadA * v + s.QuadB) * v + s.QuadC : s.LinearSlope * v + s.LinearOffset;
  }

  // Returns the stored sample on a site. Elsewhere it interpolates between opposite neighbours by
  // where the pixel's luma lies between theirs. term gives four times the value: luma 1000, 1300,
  // 2000 with chroma 100 and 500 makes 1200 - 320 = 880, and (880 + 2) >> 2 is 220.
  int MosaicChroma(const int16_t* plane, int siteRow, int siteColumn, int y, int x) const {
    const auto luma = [&](int dy, int dx) { return Wrap16(plane0[(y + dy) * stride + x + dx]); };
    const auto chroma = [&](int dy, int dx) -> int {
      return plane[((y + dy) >> 1) * (stride >> 1) + ((x + dx) >> 1)];
    };
    // From (-dy, -dx) to (dy, dx).
    const auto term = [&](int dy, int dx) {
      const int p = luma(-dy, -dx), q = luma(dy, dx), c0 = chroma(-dy, -dx), c1 = chroma(dy, dx);
      const int median = std::clamp(luma(0, 0), std::min(p, q), std::max(p, q));
      const int a = Wrap16(std::abs(Wrap16(median - p))), b = Wrap16(std::abs(Wrap16(q - p)));
      // A floor of 1 or more keeps flat luma from dividing by zero. Its fraction is dropped, so
      // 1.9 counts as 1.
      const auto d = static_cast<uint16_t>(std::max(b, static_cast<int>(p_.DenominatorFloor)));
      const int n = Wrap16(2 * a - b) * Wrap16(2 * Saturate16(c1 - c0));
      const int t = Saturate16(std::nearbyint(static_cast<float>(n) * Estimate(d)));
      return Saturate16(t + Wrap16(2 * Saturate16(c0 + c1)));
    };
    const int offRow = (y & 1) != siteRow, offColumn = (x & 1) != siteColumn;
    if (!offRow && !offColumn) return chroma(0, 0);
    if (offRow && offColumn) return Wrap16(term(1, 1) + term(-1, 1) + 4) >> 3;
    return Wrap16(term(offRow, offColumn) + 2) >> 2;
  }

  Pixel LumaChromaRgb(int row, int column) const {
    const int at = row * stride + column;
    float cb, cr;
    if (source == Source::kMosaic) {
      constexpr int kSites[4][4] = {{1, 0, 0, 1}, {0, 1, 1, 0}, {1, 1, 0, 0}, {0, 0, 1, 1}};
      const int* sites = kSites[p_.MosaicPhase];
      cb = static_cast<float>(MosaicChroma(plane1, sites[0], sites[1], row, column));
      cr = static_cast<float>(MosaicChroma(plane2, sites[2], sites[3], row, column));
    } else {
      cb = plane1[at];
      cr = plane2[at];
    }
    const float y = plane0[at], t = y - 0.5f * cb;
    Pixel c = {t + 1.5f * cr, t - 0.5f * cr, (y + 1.5f * cb) - 0.5f * cr};
    for (float& v : c) v = Curve(Clamp(v, 4095));
    return c;
  }

  // These three count rows and columns in samples from the record's offsets.
  float Level(int y, int x) const {
    return Curve(plane0[(y + p_.SampleOffsetY) * stride + x + p_.SampleOffsetX]);
  }
  // The floor bounds the divisors from below, but a NaN level passes through as Max's second
  // operand.
  float Weight(int y, int x) const { return Max(p_.DenominatorFloor, Level(y, x) - p_.BlackLevel); }
  float Color(const int16_t* plane, int y, int x) const {
    const int pitch = p_.ColorPlaneWidth + 2 * p_.ColorOffsetX;
    const int s = plane[((y >> 1) + p_.ColorOffsetY) * pitch + (x >> 1) + p_.ColorOffsetX];
    const SourceCurve& c = p_.SourceCurve;
    // The magnitude goes through the quadratic, starting at the knee, and the sign comes back with
    // the final half. If the quadratic returns its input and the knee is 0, 15 gives 60 * 0.5 =
    // 30.
    const float u = c.Knee + 4 * std::abs(s);
    return ((c.QuadA * u + c.QuadB) * u + (c.QuadC - c.SignedBias)) * (s < 0 ? -0.5f : 0.5f);
  }

  // `site` is the parity of the rows and columns that have samples.
  float Interpolated(const int16_t* plane, int site, int y, int x) const {
    const int dy = (y & 1) != site, dx = (x & 1) != site;
    if (!dy && !dx) return Color(plane, y, x);
    const auto d = [&](int i, int j) { return Color(plane, y + i, x + j); };
    const auto p = [&](int i, int j) { return Weight(y + i, x + j); };
    // Scales the mean neighbour colour by the pixel's weight over the neighbours' mean weight;
    // equal weights leave the plain mean.
    if (!dy || !dx) return Divide(p(0, 0) * (d(-dy, -dx) + d(dy, dx)), p(-dy, -dx) + p(dy, dx));
    // The same four weights summed in two orders, which can round differently; the site decides
    // which is used.
    const float byColumns = (p(-1, -1) + p(1, -1)) + (p(-1, 1) + p(1, 1));
    const float byRows = (p(-1, -1) + p(-1, 1)) + (p(1, -1) + p(1, 1));
    return Divide(p(0, 0) * ((d(-1, -1) + d(-1, 1)) + (d(1, -1) + d(1, 1))),
                  site == 0 ? byColumns : byRows);
  }

  float Weighted(const int16_t* plane, const ColorRatioWeights& weights, int y, int x) const {
    const int top = y & ~1, left = x & ~1;
    const auto d = [&](int i, int j) { return Color(plane, top + 2 * i, left + 2 * j); };
    const auto v = [&](int i, int j) {
      const float* w = weights.BlockSumWeights;
      const int r = top + 2 * i, c = left + 2 * j;
      return (w[0] * Weight(r + 1, c) + w[1] * Weight(r + 1, c + 1)) +
             (w[2] * Weight(r, c + 1) + w[3] * Weight(r, c));
    };
    const float* w = weights.PositionWeights[2 * (y & 1) + (x & 1)];
    return Divide(Weight(y + 1, x + 1) *
                      ((w[0] * d(1, 0) + w[2] * d(0, 1)) + (w[1] * d(1, 1) + w[3] * d(0, 0))),
                  (w[0] * v(1, 0) + w[1] * v(1, 1)) + (w[2] * v(0, 1) + w[3] * v(0, 0)));
  }

  Pixel BlockColorRgb(int y, int x) const {
    auto [a, b, c] =
        source == Source::kWeighted
            ? Pixel{Level(y + 1, x + 1), Weighted(plane1, p_.ColorRatioWeightsB, y, x),
                    Weighted(plane2, p_.ColorRatioWeightsC, y, x)}
            : Pixel{Level(y, x), Interpolated(plane1, 0, y, x), Interpolated(plane2, 1, y, x)};
    if (p_.LumaChromaBlendOn) {
      const LumaChromaBlendParams& g = p_.LumaChromaBlendParams;
      const float d = a - p_.BlackLevel;
      // At t = 1 both colours become fixed multiples of d. With d = 150, a ramp from 86 with scale
      // 1/128 gives 0.5; if that is t, b = 10 with target 0.5 becomes (75 - 10) * 0.5 + 10 = 42.5.
      const float t =
          Clamp(g.WeightScale * Clamp((d - g.RampStart) * g.RampScale, 1) + g.WeightOffset, 1);
      b = (g.TargetB * d - b) * t + b;
      c = (g.TargetC * d - c) * t + c;
    }
    const float t = a - b * F(0x3F2AAAAB), u = c * F(0xBF2AAAAB);
    return {Clamp(t + c * F(0x3FAAAAAB), 65535), Clamp(t + u, 65535),
            Clamp((b * F(0x3FAAAAAB) + a) + u, 65535)};
  }

  void BlendHighlights(Pixel& c) const {
    const HighlightBlendSettings& h = p_.HighlightBlendSettings;
    const auto channel = [&](int k) -> float& { return c[std::clamp(k, 0, 2)]; };
    const auto ramp = [&](float v) { return Clamp(h.RampSlope * v + h.RampOffset, 1); };
    // A copy, so the reference stays put when a step changes its channel. The steps run in order,
    // and the second sees what the first wrote.
    const float r = channel(h.ReferenceChannel);
    for (const BlendStep& step : h.Steps) {
      const float u = channel(step.Source), y = channel(step.Target), q = step.ReferenceWeight * r;
      const float m = (step.SourceWeight * u - q) * (0.5f - 0.5f * ramp(u)) + q;
      if (y < m) channel(step.Target) = (m - y) * ramp(y) + y;
    }
  }

  // The third channel's weight is implied as one minus the other two, so greys pass unchanged.
  static Pixel Matrix(const Pixel& c, const float (&m)[3][2]) {
    Pixel o;
    for (int k = 0; k < 3; ++k) o[k] = (m[k][0] * (c[0] - c[2]) + c[2]) + m[k][1] * (c[1] - c[2]);
    return o;
  }

  void BlendGamut(Pixel& o, const Pixel& c, bool viaMatrix) const {
    const GamutBlendParams& f = p_.GamutBlendParams;
    const float d0 = o[0] - p_.GamutPivot, d1 = o[1] - p_.GamutPivot, d2 = o[2] - p_.GamutPivot;
    const float s = Max((d0 + d1) + d2, F(0x38D1B717));
    // With the pivot at 0, sat is 0 for equal channels and 1 when one channel holds the whole sum:
    // (4, 0, 0) gives (4 + 4) * 0.5 / 4. The lower bound on s avoids a zero divisor.
    const float sat = Divide(((s + Max(d0, Max(d1, d2))) + Min(d0, Min(d1, d2)) * -4) * 0.5f, s);
    const float sat2 = f.SatKnee < sat ? sat * f.SatSlope + f.SatOffset : sat;
    const float r2 = Estimate(sat), q2 = sat2 * r2;
    const float g = 0 < sat ? (q2 + -1) + r2 * (sat2 - q2 * sat) : 0;
    const float w = (Clamp(s * f.LumaRampSlope + f.LumaRampOffset, 1) * -f.Strength) * g;
    const Pixel t = Matrix(c, p_.SecondaryMatrix);
    for (int k = 0; k < 3; ++k) {
      const float* n = p_.SecondaryMatrix[k];
      // Both forms move o towards the second matrix's result; they are equal on paper but round
      // differently.
      o[k] += w * (viaMatrix ? t[k] - o[k]
                             : (c[2] - o[k]) + (n[0] * (c[0] - c[2]) + n[1] * (c[1] - c[2])));
    }
  }

  uint32_t Code(float v) const {
    // NaN fails the test and reads entry 0. n has 64 bits, so the largest shift, 32, is defined
    // and gives 0.
    const int64_t n = v > 0 ? std::llrint(std::min(v, 2147483520.0f)) : 0;
    const uint32_t code =
        p_.CurveTable.Codes[std::min<int64_t>(n >> std::min(p_.CurveShift, 32u), 32767)];
    // Rgb16 keeps the whole code, and the copy in Convert drops its high bytes. Elsewhere a code
    // with the top bit set counts as negative and becomes 0.
    return format.fourcc == Rgb16 ? code : std::clamp(static_cast<int32_t>(code), 0, 65535);
  }

  float CurveValue(float v) const {
    const float* table = p_.CurveTable.Values;
    const float x = v * p_.CurveIndexScale;
    if (isFloat_ || (blockColor_ && format.sampleBytes == 2)) {
      // Stopping at 32766 keeps table[i + 1] inside the table.
      const float position = Min(Max(x, 0), 32766);
      const int i = static_cast<int>(position);
      return table[i] + (table[i + 1] - table[i]) * (position - std::floor(position));
    }
    if (std::isnan(x)) return table[!blockColor_ && (lut3d || p_.GamutBlendOn) ? 32767 : 0];
    return table[static_cast<int>(Clamp(x, 32767))];
  }

  Pixel Lut(const Pixel& c) const {
    const int n = static_cast<int>(lut3dSize);
    int grid[3];
    Pixel f;
    for (int k = 0; k < 3; ++k) {
      // The cap is just below 1, so the cell's upper corner, grid + 1, stays inside a table of two
      // or more steps.
      const float x = Clamp(c[k], F(0x3F7FF972)) * (n - 1);
      grid[k] = static_cast<int>(x);
      f[k] = x - grid[k];
    }
    constexpr int kAxes[7][3] = {{2, 1, 0}, {1, 0, 2}, {2, 1, 0}, {1, 2, 0},
                                 {0, 2, 1}, {0, 1, 2}, {2, 0, 1}};
    // Lists the axes from the largest fraction to the smallest: (0.7, 0.2, 0.5) gives index 4,
    // axes 0, 2, 1 and weights 0.3, 0.2, 0.3, 0.2. Index 7 would need f[2] < f[1] < f[0] < f[2],
    // so seven rows suffice.
    const int* axes = kAxes[(f[2] < f[1]) + 2 * (f[0] < f[2]) + 4 * (f[1] < f[0])];
    const float w[4] = {1 - f[axes[0]], f[axes[0]] - f[axes[1]], f[axes[1]] - f[axes[2]],
                        f[axes[2]]};
    const float* corner[4];
    for (int i = 0; i < 4; ++i) {
      if (i > 0) ++grid[axes[i - 1]];
      corner[i] = lut3d + ((grid[0] * n + grid[1]) * n + grid[2]) * 3;
    }
    Pixel o;
    for (int k = 0; k < 3; ++k) {
      o[k] =
          (w[0] * corner[0][k] + w[1] * corner[1][k]) + (w[2] * corner[2][k] + w[3] * corner[3][k]);
    }
    return o;
  }

  std::array<uint32_t, 3> Finish(Pixel c) const {
    // When folded, the range expansion waits for encode, where it is joined with the output scale
    // and rounds once instead of twice.
    const bool folded = saturates_ && !blockColor_ && !isFloat_ && !lut3d;
    if (saturates_) {
      const float k = p_.SaturationCoefficient, rb = c[0] - c[2], gr = c[1] - c[0],
                  bg = c[2] - c[1];
      // The right side is computed from the old values before c changes. The three corrections
      // cancel, which keeps the sum.
      c = {c[0] + k * (gr - rb), c[1] + k * (bg - gr), c[2] + k * (rb - bg)};
      for (float& v : c) v = folded ? v : v * F(0x3F95A025) + F(0xBD95A025);
    }
    if (lut3d) c = Lut(c);

    const auto encode = [&](float v) {
      if (isFloat_) return std::bit_cast<uint32_t>(v);
      const bool bytes = format.sampleBytes == 1;
      const float top = bytes ? 255 : 65535;
      const float u = !folded ? v * top
                      : bytes ? v * F(0x43950A85) + F(0xC1950A85)
                              : v * F(0x47959F8F) + F(0xC5959F8F);
      return u > 0 ? static_cast<uint32_t>(std::nearbyint(std::min(u, top))) : 0;
    };
    return {encode(c[0]), encode(c[1]), encode(c[2])};
  }

  const ConversionParams& p_ = *params;
  const bool blockColor_ = IsBlockColor(source), isFloat_ = format.sampleBytes == 4;
  // False for NaN as well as zero. It reads p_, so it must be declared after it.
  const bool saturates_ = std::islessgreater(p_.SaturationCoefficient, 0.0f);
};

}  // namespace

std::vector<uint8_t> Convert(const Conversion& conversion) {
  const support::FormatInfo& format = conversion.format;
  const size_t width = conversion.rect.width, height = conversion.rect.height;
  const uint32_t opaque = format.sampleBytes == 4 ? std::bit_cast<uint32_t>(1.0f) : 0xFFFF;
  const PixelModel model(conversion);

  std::vector<uint8_t> buffer(format.BufferSize(conversion.rect));
  for (size_t row = 0; row < height; ++row) {
    for (size_t column = 0; column < width; ++column) {
      const auto samples = model.Samples(static_cast<int>(row), static_cast<int>(column));
      const size_t pixel = (conversion.bottomUpRows ? height - 1 - row : row) * width + column;
      for (size_t i = 0; i < format.channels.size(); ++i) {
        const size_t channel = std::string_view("RGBA").find(format.channels[i]);
        const size_t at =
            format.planar ? i * width * height + pixel : pixel * format.channels.size() + i;
        // Copies the low bytes of a little-endian word, so code 70000 is stored in 16 bits as
        // 4464.
        std::memcpy(&buffer[at * format.sampleBytes], channel < 3 ? &samples[channel] : &opaque,
                    format.sampleBytes);
      }
    }
  }
  return buffer;
}

}  // namespace zenthra::model
