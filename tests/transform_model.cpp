/*
 * Turns one block of transform coefficients into integer samples using explicit float arithmetic.
 * InverseTransform gets a horizontal and a vertical stage from StagesOf, multiplies each
 * coefficient by Prescale, runs the horizontal stage along every coefficient row and the vertical
 * stage down every resulting column, then lets ToSample round and clamp. Weights sit in Prescale,
 * in Separable's factors or inside the kernels, depending on mode and level, so a kernel must stay
 * paired with its scaling. Float addition is not associative, so regrouping a sum can change low
 * bits.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <numbers>

#include "tests/decoder_model.h"

namespace zenthra::model {
namespace {

using Line = std::vector<float>;
using Stage = std::function<Line(Line)>;

constexpr float F(uint32_t bits) { return std::bit_cast<float>(bits); }
// The 2048 in kB centres luma in 0..4095 and the extra 0.5 makes ToSample's truncation round to
// nearest: an all-zero block reaches it as 2048.5 and becomes 2048.
constexpr float kB = 2048.5f, kK = F(0x3F3504F3), kC3 = F(0x3F5DB3D7), kA0 = F(0x3EB504F3);
constexpr float kM1 = F(0x3EA406CF), kM3 = F(0xBDE664D7), kM5 = F(0x3D99F1BD), kM7 = F(0xBD8281F7);

// Expects inputs that already carry their cosine weights, from Prescale in mode 0 or from Factor
// otherwise; the butterflies supply only the remaining multiplications.
Line Dct8(const Line& x, bool bias) {
  const float k1 = F(0x3FB504F3), k2 = F(0x3FEC835E), k3 = F(0x40273D75), k4 = F(0x3F8A8BD4);
  const float a = x[0] + x[4], b = x[0] - x[4], t13 = x[2] + x[6], t12 = k1 * (x[2] - x[6]) - t13;
  const float e0 = a + t13, e3 = a - t13, e1 = b + t12, e2 = b - t12;
  const float z13 = x[5] + x[3], z10 = x[5] - x[3], z11 = x[1] + x[7], z12 = x[1] - x[7];
  const float o7 = z11 + z13, t11 = k1 * (z11 - z13), z5 = k2 * (z10 + z12);
  const float o6 = z5 - (o7 + k3 * z10), o5 = t11 - o6, o4 = z5 - (k4 * z12 + o5);
  if (!bias) return {e0 + o7, e1 + o6, e2 + o5, e3 + o4, e3 - o4, e2 - o5, e1 - o6, e0 - o7};
  // The bias enters inside each sum, not after it, so adding kB to the unbiased results could
  // round differently.
  return {(kB + o7) + e0, (o6 + kB) + e1, (e2 + kB) + o5, o4 + (e3 + kB),
          (e3 + kB) - o4, (e2 + kB) - o5, (kB - o6) + e1, (kB - o7) + e0};
}

Line Dct4(const Line& t) {
  const float k1 = F(0x3F0A8BD4), k2 = F(0x3FA73D75);
  const float a = t[0] + t[2], b = t[0] - t[2], d = k1 * t[1] - k2 * t[3],
              c = k1 * t[3] + k2 * t[1];
  return {c + a, d + b, b - d, a - c};
}

// Odd inputs need Factor's swapped cosines. For k = 1 the input carries cos(3π/8) = 0.3827; the
// first output multiplies it by 1 + kK, giving 0.6533, and the second by kK, giving 0.2706.
Line ScaledDct4(const Line& x, bool bias) {
  const float e0 = bias ? x[0] + (x[2] + kB) : x[0] + x[2];
  const float e1 = bias ? (x[0] - x[2]) + kB : x[0] - x[2];
  const float s = x[1] + x[3], d = kK * (x[1] - x[3]), o = s + d;
  return {o + e0, d + e1, e1 - d, e0 - o};
}

Line Dct6(const Line& z, bool bias) {
  const float t1 = z[1] + z[5], t2 = z[1] - z[5], t3 = z[0] + z[4], t4 = z[2] + z[4],
              t5 = z[4] - z[2];
  // t7 doubles the DC term because Factor halves it for sizes 6 and 12; d2 in Dct12 does the same.
  const float t6 = t1 + z[3], t7 = t3 + t3, t8 = t6 + t7, t9 = t7 - t6, t10 = 1.5f * t1;
  const float t11 = 1.5f * t4, t12 = t10 - t11, t13 = t10 + t11, t14 = 1.5f * t5, t15 = kC3 * t2;
  const float t16 = t15 - t14, o3 = t8 - t13, t17 = t9 - t14, t18 = t12 + t15, t19 = t14 + t15;
  Line o = {t8 + t16, t17 + t18, t9 + t12, o3, o3 - t19, t17 - t15};
  for (float& value : o) value = bias ? value + kB : value;
  return o;
}

// y[4] is never read. Its contribution arrives as m4, which the caller forms from the raw
// coefficient with -1.5 already folded into the factor, so the product rounds differently from
// -1.5f * y[4].
Line Dct12(const Line& y, float m4, bool bias) {
  const float a1 = y[1] + y[7], a2 = y[1] - y[7], b1 = y[2] + y[10], b2 = y[2] - y[10];
  const float c1 = y[5] + y[11], c2 = y[5] - y[11], d1 = y[0] + y[8], m8 = -1.5f * y[8];
  const float e1 = m8 + m4, e2 = m8 - m4, p1 = a1 + y[9], p2 = c1 + y[3], r1 = p2 - p1,
              r2 = p1 + p2;
  const float g1 = y[6] + b1, g2 = -1.5f * b1, h1 = g2 + e1, h2 = e1 - g2, u1 = -1.5f * a1;
  const float u2 = -1.5f * c1, w1 = u1 + u2, w2 = u2 - u1, q1 = a2 + c2, q2 = c2 - a2;
  const float d2 = d1 + d1, k1 = g1 + d2, k2 = d2 - g1, l1 = h1 - w1, l2 = h1 + w1, w3 = kK * w2;
  const float w4 = w3 + e2, w5 = e2 - w3, j0 = kC3 * b2, j3 = F(0x3F1CC470) * q1, j1 = j0 + j3;
  const float j2 = j0 - j3, r3 = kK * r1, z0 = kC3 * q2, h3 = h2 + z0, h4 = h2 - z0, s3 = r3 + r2;
  const float f1 = k1 + s3, f2 = k1 - s3, g3 = w4 + j1, g4 = w4 - j1, g5 = w5 + j2, g6 = w5 - j2;
  const float b = bias ? kB : 0;
  // s1, s2, o3 and o8 already contain b, so outputs built from them must not add it again; every
  // output receives the bias exactly once.
  const float s1 = r3 + (b + k2), s2 = b + (k2 - r3), o3 = f2 + (b + l1), o8 = f1 + (b + l2);
  return {g3 + (b + f1), g3 + (h4 + s1), h4 + s2, o3,      g6 + o3,        g6 + s2,
          g4 + s1,       g4 + o8,        o8,      h3 + s1, g5 + (h3 + s2), g5 + (b + f2)};
}

// Makes four samples from eight coefficients, with the weights built in, so its input must not be
// prescaled. x[4] does not affect the result.
Line Reduce8To4(const Line& x, bool bias) {
  const float ev = F(0x3EA73D75) * x[2] - F(0x3E0A8BD4) * x[6],
              m = bias ? kA0 * x[0] + kB : kA0 * x[0];
  const float o0 =
      (F(0x3EE7F7F8) * x[1] + F(0x3E22E9C1) * x[3]) + (F(0xBDD9B5C9) * x[5] + F(0xBDB890D3) * x[7]);
  const float o1 =
      (F(0x3E402B4A) * x[1] + F(0xBEC4A74C) * x[3]) + (F(0x3E836651) * x[5] + F(0xBD18E635) * x[7]);
  return {(m + ev) + o0, (m - ev) + o1, (m - ev) - o1, (m + ev) - o0};
}

Line Reduce8To2(const Line& x, bool bias) {
  const float e = kA0 * x[0], o = (kM1 * x[1] + kM3 * x[3]) + (kM5 * x[5] + kM7 * x[7]);
  // The biased path pairs odd terms 1 with 5 and 3 with 7, while the unbiased path pairs 1 with 3
  // and 5 with 7; merging them could alter rounding.
  const float f = kM1 * x[1] + kM5 * x[5], g = kM3 * x[3] + kM7 * x[7];
  return bias ? Line{(f + kB) + (e + g), (kB - f) + (e - g)} : Line{e + o, e - o};
}

Line Reduce4To2(const Line& t) {
  const float h1 = F(0x3EEC835E), h3 = F(0x3E43EF15);
  return {(0.5f * t[0] + h1 * t[1]) - h3 * t[3], (0.5f * t[0] - h1 * t[1]) + h3 * t[3]};
}

Line ChromaHalves(const Line& a) {
  const float o =
      (F(0xBD6664D7) * a[3] + F(0x3E2406CE) * a[1]) + (F(0x3D19F1BD) * a[5] + F(0xBD0281F7) * a[7]);
  const float e = F(0x3E3504F3) * a[0];
  return {o + e, e - o};
}

long double Cos(int k, int parts) { return std::cos(std::numbers::pi_v<long double> * k / parts); }

float Factor(int n, int full, int k, bool softened) {
  long double a = 1 / std::sqrt(static_cast<long double>(n));
  if (n == 4 && k % 2 == 1) a = Cos(k == 1 ? 3 : 1, 8);
  if (n == 8 && k > 0) a = Cos(k, 16) / 2;
  if (n == 6 || n == 12) a = k == 0 ? a / 2 : 1 / (2 * std::sqrt(n / 2.0L) * Cos(k, 2 * n));
  if (softened)
    a *= n == 8 && k == 6 ? 0.875L : n == 8 && k == 7 ? 0.625L : n == 4 && k == 3 ? 0.75L : 1;
  // The square root keeps the DC gain independent of the reduced size: n = 4 with full = 16 gives
  // 0.5 * 0.5 = 0.25, the same as 1/sqrt(16) at full size.
  return static_cast<float>(std::sqrt(static_cast<long double>(n) / full) * a);
}

Stage Separable(int n, int full, bool softened, bool bias) {
  Line factors;
  for (int k = 0; k < n; ++k) factors.push_back(Factor(n, full, k, softened));
  // Captures by value, since the returned stage outlives this call and its local factors.
  return [=](const Line& in) -> Line {
    Line x = in;
    for (int k = 0; k < n; ++k) x[k] *= factors[k];
    switch (n) {
      case 12: return Dct12(x, in[4] * (-1.5f * factors[4]), bias);
      case 8: return Dct8(x, bias);
      case 6: return Dct6(x, bias);
      case 4: return ScaledDct4(x, bias);
      case 2:
        return bias ? Line{(x[1] + kB) + x[0], (kB - x[1]) + x[0]} : Line{x[0] + x[1], x[0] - x[1]};
      default: return {bias ? kB + x[0] : x[0]};
    }
  };
}

// Horizontal and vertical.
std::pair<Stage, Stage> StagesOf(int mode, int level, Plane plane) {
  const bool luma = plane == Plane::kLuma;
  if (mode != 0) {
    const BlockShape shape = CoefficientShape(mode, level, plane),
                     full = CoefficientShape(mode, 0, plane);
    // Only the vertical luma stage gets the bias; adding it in both passes would offset samples
    // twice. Chroma stays signed around zero.
    return {Separable(shape.width, full.width, luma && level > 0, false),
            Separable(shape.height, full.height, luma && level > 0, luma)};
  }
  const auto with = [](auto stage, bool bias) -> Stage {
    return [=](const Line& x) { return stage(x, bias); };
  };
  if (luma) {
    if (level == 3)
      return {[](Line x) { return Line{x[0] * 0.125f}; }, [](Line x) { return Line{x[0] + kB}; }};
    // Each level halves the line: 8, 4, then 2 samples, with level 3 above leaving one. DC gain
    // stays at 0.125 throughout, for example kA0 * kA0 at levels 1 and 2.
    const auto stage = level == 0 ? Dct8 : level == 1 ? Reduce8To4 : Reduce8To2;
    return {with(stage, false), with(stage, true)};
  }
  if (level <= 1) return {with(Dct8, false), Dct4};
  if (level == 2) return {with(Reduce8To4, false), Reduce4To2};
  // Uses only the first coefficient row. ChromaHalves weights DC by about 0.1768, matching
  // cos(π/4)/4 at levels 0 and 1 and kA0 * 0.5 at level 2.
  return {ChromaHalves, [](Line x) { return Line{x[0]}; }};
}

// Returns 1 wherever the stages hold their own weights. Full-size mode 0 chroma is scaled by u
// alone because Dct4 applies the vertical weights itself.
float Prescale(int mode, int level, Plane plane, int u, int v) {
  const auto cf = [](int k) { return static_cast<float>(Cos(k == 0 ? 4 : k, 16)); };
  if (mode != 0) return 1;
  if (plane == Plane::kLuma) return level == 0 ? cf(u) * cf(v) / 4 : 1;
  return level <= 1 ? cf(u) / 4 : 1;
}

int ToSample(int mode, int level, Plane plane, float s) {
  if (plane == Plane::kLuma) return std::clamp(static_cast<int>(s), 0, 4095);
  // Rounds the magnitude, so halves move away from zero: -2.5 becomes -3. The constant used at
  // level 3 is the largest float below 0.5; an input of that same value stays 0, whereas adding
  // 0.5f would round the sum up to 1.
  const int magnitude =
      static_cast<int>(std::abs(s) + (mode == 0 && level == 3 ? F(0x3EFFFFFF) : 0.5f));
  return std::clamp(s < 0 ? -magnitude : magnitude, mode == 0 && level <= 1 ? -2047 : -2048, 2047);
}

}  // namespace

std::vector<int> InverseTransform(int mode, int level, Plane plane,
                                  const std::vector<int16_t>& block) {
  const BlockShape in = CoefficientShape(mode, level, plane), out = SampleShape(mode, level, plane);
  const auto [horizontal, vertical] = StagesOf(mode, level, plane);

  std::vector<Line> columns(out.width);
  // Appending row by row leaves columns[x][v] holding row v's value, ready for the vertical pass.
  // The horizontal stage must not yield more than out.width values, or the index leaves the
  // vector.
  for (int v = 0; v < in.height; ++v) {
    Line line;
    for (int u = 0; u < in.width; ++u)
      line.push_back(block[in.IndexOf(u, v)] * Prescale(mode, level, plane, u, v));
    for (int x = 0; const float value : horizontal(line)) columns[x++].push_back(value);
  }
  std::vector<int> samples(out.Size());
  for (int x = 0; x < out.width; ++x) {
    for (int y = 0; const float value : vertical(columns[x])) {
      // Samples are stored row by row, so stepping down a column advances by out.width.
      samples[y++ * out.width + x] = ToSample(mode, level, plane, value);
    }
  }
  return samples;
}

}  // namespace zenthra::model
