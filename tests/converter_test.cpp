/*
 * Checks the library's converters in two ways: random pictures are converted by the library and by
 * the scalar model and compared byte for byte, and chosen pixels are compared with values worked
 * out by hand. A Picture holds the settings, 3D table and planes that both sides read. Its setters
 * depend on one another: geometry comes before SetPlanes, which sizes the planes from it, and the
 * saturation and 3D table settings come before SetCurve, which picks the curve's form from them.
 * Convert and ConvertBands run the library, and Pixel also runs the model.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>

#include "tests/converter_model.h"
#include "tests/test_util.h"

namespace zenthra::test {
namespace {

using support::FormatInfo;
using support::InfoOf;
using support::kFormatInfos;
using support::kSources;
using support::Source;
using ::testing::Each;
using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

// Fills the destination beforehand, so bytes that no longer hold it were written by the library.
// Pixel values in tests that look for it must differ from it.
constexpr uint8_t kUntouched = 0xA5;

// The optional stages and the row order.
enum Option {
  kHighlight = 1,
  kSaturation = 2,
  kBottomUp = 4,
  kLut = 8,
  kGamut = 16,
  kLumaChroma = 32
};
// One set for each combination of the six flags, 0 to 63; a new flag doubles it.
constexpr int kOptionSets = 64;

// A picture with its settings. By default every stage passes its values on unchanged.
struct Picture : model::Conversion {
  Picture(Source kind, FormatInfo info, int options,
          GuardedArena::Guard guard = GuardedArena::Guard::kAfter)
      : Conversion{kind,          info,    nullptr,
                   nullptr,       nullptr, nullptr,
                   {0, 0, 32, 2}, 40,      (options & kBottomUp) != 0,
                   nullptr,       0},
        arena(guard),
        use3DTable(options & kLut) {
    // Set here and not in the base's initializer, because p is bound only after the arena member
    // exists.
    params = &p;
    p.HighlightBlendOn = (options & kHighlight) != 0;
    p.GamutBlendOn = (options & kGamut) != 0;
    p.LumaChromaBlendOn = (options & kLumaChroma) != 0;
    // A value other than zero turns the stage on, and this one is too small to change a sample.
    p.SaturationCoefficient = options & kSaturation ? 1e-30f : 0;
    p.SourceCurve = {.LinearSlope = 1,
                     .LinearOffset = 0,
                     .QuadA = 0,
                     .QuadB = 1,
                     .QuadC = 0,
                     .Knee = 0,
                     .SignedBias = 0};
    p.DenominatorFloor = p.CurveIndexScale = p.PrimaryMatrix[0][0] = p.PrimaryMatrix[1][1] = 1;
    std::ranges::fill(p.ChannelGain, 1);
    p.ColumnLimit = 32;
    p.ColorPlaneWidth = 20;
    p.ColorStepX = p.ColorStepY = 2;
    // Only the first neighbour and the first sample of its block carry weight, so flat planes keep
    // their colour.
    p.ColorRatioWeightsB = p.ColorRatioWeightsC = {{{1}, {1}, {1}, {1}}, {1}};
    SetCurve([](int i) { return i; });
    // Each corner holds its own coordinates, which makes the table an identity. Entry 12 is
    // channel 0 of corner 4, binary 100, so it is 1; entry 13, channel 1, is 0.
    if (use3DTable) SetLut(2, [](int i) { return static_cast<float>(i / 3 >> (2 - i % 3) & 1); });
  }

  // Has to agree with the choice that the converters make, since SetCurve fills only the member
  // chosen here. Call SetCurve again after a change that alters the answer.
  bool TakesCodes() const {
    return format.sampleBytes < 4 && p.SaturationCoefficient == 0 && !use3DTable;
  }

  void SetCurve(auto entry) {
    const bool codes = TakesCodes();
    for (int i = 0; i < kCurveTableSize; ++i) {
      if (codes) p.CurveTable.Codes[i] = static_cast<uint32_t>(entry(i));
      if (!codes) p.CurveTable.Values[i] = static_cast<float>(entry(i));
    }
  }

  void SetLut(int size, auto entry) {
    const std::span<float> table = arena.Allocate<float>(3 * size * size * size);
    for (int i = 0; float& value : table) value = entry(i++);
    lut3d = table.data();
    lut3dSize = size;
  }

  // Each plane gets exactly what the library may read: `sample`(plane, index from its pointer).
  void SetPlanes(const std::function<int(int, int)>& sample) {
    const auto extents = support::PlaneExtentsOf(source, p, rect, stride, rect.y, rect.height);
    const auto make = [&]<class T>(int plane, const T*& pointer) {
      const std::span<T> samples = arena.Allocate<T>(extents[plane].Size());
      for (auto i = static_cast<int>(extents[plane].first); T & value : samples)
        value = static_cast<T>(sample(plane, i++));
      // Shifted so that the converter's own indices work, even negative ones. With a first index
      // of -3 the pointer lies three samples into the allocation.
      pointer = samples.data() - extents[plane].first;
    };
    make(0, plane0);
    make(1, plane1);
    make(2, plane2);
  }

  void SetFlatPlanes(int first, int second, int third) {
    SetPlanes([=](int plane, int) { return std::array{first, second, third}[plane]; });
  }

  // Each band is a first picture row and a row count.
  Bytes ConvertBands(const std::vector<std::pair<int, int>>& bands) {
    const PixelConvertFn convert =
        GetConverter(*GetZenthra(), source, format.fourcc, p, bottomUpRows, use3DTable);
    const std::span<uint8_t> dst = arena.Copy<uint8_t>(Bytes(format.BufferSize(rect), kUntouched));
    for (const auto& [first, count] : bands) {
      convert(dst.data(), &p, plane0, plane1, plane2, &rect, stride, static_cast<uint16_t>(first),
              static_cast<uint16_t>(count), lut3d, lut3dSize);
    }
    return {dst.begin(), dst.end()};
  }

  Bytes Convert() { return ConvertBands({{rect.y, rect.height}}); }

  // The samples of one pixel of an interleaved format, on which the library and the model agree.
  template <class T>
  std::vector<T> Pixel(size_t index = 0) {
    // Each call converts the whole picture again. T must be as wide as the format's samples.
    const Bytes actual = Convert();
    EXPECT_EQ(actual, model::Convert(*this));
    std::vector<T> samples(format.channels.size());
    std::memcpy(samples.data(), &actual[index * samples.size() * sizeof(T)],
                samples.size() * sizeof(T));
    return samples;
  }

  // Must stay above p, whose initializer allocates from it: members are initialized in declaration
  // order.
  GuardedArena arena;
  ConversionParams& p = arena.Allocate<ConversionParams>(1)[0];
  bool use3DTable;
};

void RandomizeGeometry(Picture& picture, Random& random) {
  const bool blockColor = IsBlockColor(picture.source);
  // Sources other than full resolution have one chroma position for two columns, so x and width
  // stay even for them.
  const int step = picture.source == Source::kFullResolution ? 1 : 2;
  DestRect& rect = picture.rect;
  rect.x = step * random.Int(0, 5);
  rect.y = random.Int(0, 5);
  rect.width = (blockColor ? 16 : 32) + step * random.Int(0, (random.OneIn(4) ? 340 : 40) / step);
  rect.height = blockColor ? 2 * random.Int(1, 3) : random.Int(1, 5);
  picture.stride = static_cast<uint16_t>(rect.x + rect.width + random.Int(4, 9));

  ConversionParams& p = picture.p;
  p.MosaicPhase = random.Int(0, 3);
  p.ColumnLimit = static_cast<int>(rect.width);
  for (int32_t* offset : {&p.SampleOffsetX, &p.SampleOffsetY, &p.ColorOffsetX, &p.ColorOffsetY}) {
    *offset = random.Int(-3, 3);
  }
  p.ColorPlaneWidth = p.ColumnLimit / 2 + random.Int(8, 12);
}

// Settings under which every stage changes a good share of the pixels, and few are clipped.
void RandomizeStages(Picture& picture, Random& random) {
  ConversionParams& p = picture.p;
  const auto near = [&](float v) { return v * random.Float(0.8f, 1.2f); };
  const auto channel = [&] { return static_cast<int16_t>(random.Int(0, 2)); };
  p.SourceCurve = {near(6),   near(50),  near(0.002f),
                   near(5),   near(100), static_cast<float>(random.Int(900, 1100)),
                   near(7000)};
  p.DenominatorFloor = near(IsBlockColor(picture.source) ? 3000 : 200);
  p.BlackLevel = near(400);
  p.GamutPivot = near(800);
  for (int k = 0; k < 3; ++k) {
    p.ChannelGain[k] = near(1.1f);
    p.ChannelOffset[k] = random.Float(-500, 500);
    for (int j = 0; j < 2; ++j) {
      p.PrimaryMatrix[k][j] = (k == j) + random.Float(-0.2f, 0.2f);
      p.SecondaryMatrix[k][j] = random.Float(-0.5f, 1);
    }
  }
  for (ColorRatioWeights* weights : {&p.ColorRatioWeightsB, &p.ColorRatioWeightsC}) {
    for (auto& group : weights->PositionWeights)
      std::ranges::generate(group, [&] { return random.Float(0.1f, 1); });
    std::ranges::generate(weights->BlockSumWeights, [&] { return near(0.25f); });
  }
  const auto step = [&] { return BlendStep{channel(), channel(), near(1.3f), near(1.1f)}; };
  p.HighlightBlendSettings = {near(1 / 25000.0f), near(-0.2f), channel(), {step(), step()}};
  p.GamutBlendParams = {near(1 / 80000.0f), near(-0.1f), near(0.5f),
                        near(0.1f),         near(0.9f),  near(0.2f)};
  p.LumaChromaBlendParams = {near(5000), near(1 / 25000.0f), near(-0.1f),
                             near(1.2f), near(0.2f),         near(-0.15f)};
  // Changed only where the option has turned the stage on, so the option set still decides which
  // path runs.
  if (p.SaturationCoefficient != 0) p.SaturationCoefficient = random.Float(-0.2f, 0.3f);
  p.CurveShift = 1;
  p.CurveIndexScale = near(0.55f);

  // Neighbouring entries differ widely, so that the last bit of an index shows in the output.
  const bool codes = picture.TakesCodes();
  // Sixteen-bit codes run past 65535 to reach the formats' handling of overflow. Eight-bit ones
  // stay below 256, as larger codes can spill into the next pixel, which the model does not
  // imitate.
  const uint32_t codeRange = picture.format.sampleBytes == 1 ? 256 : 70000;
  picture.SetCurve([&, state = static_cast<uint32_t>(random.Bits())](int) mutable {
    // The state carries over from entry to entry. The low 8 bits are dropped because they repeat
    // quickly in such a generator; the remaining 24 give values from -0.05 to 1.05.
    state = state * 1664525 + 1013904223;
    return codes ? (state >> 8) % codeRange : (state >> 8) * (1.1 / (1 << 24)) - 0.05;
  });
  if (picture.use3DTable)
    picture.SetLut(random.Int(2, 9), [&](int) { return random.Float(-0.1f, 1.1f); });
}

// Puts values that no sensible host would into the settings, the curve and the 3D table.
void Sabotage(Picture& picture, Random& random) {
  constexpr float kOdd[] = {NAN, INFINITY, -INFINITY, 0, -0.0f, 3e38f, -3e38f, 1e-42f, 1e6f, -1};
  const auto odd = [&] { return kOdd[random.Int(0, std::size(kOdd) - 1)]; };
  ConversionParams& p = picture.p;
  HighlightBlendSettings& h = p.HighlightBlendSettings;
  float* const settings[] = {&p.SourceCurve.LinearSlope,
                             &p.SourceCurve.QuadA,
                             &p.SourceCurve.Knee,
                             &p.SourceCurve.SignedBias,
                             &p.CurveIndexScale,
                             &p.BlackLevel,
                             &p.GamutPivot,
                             &p.PrimaryMatrix[0][1],
                             &p.PrimaryMatrix[2][0],
                             &p.SecondaryMatrix[1][1],
                             &p.ChannelGain[0],
                             &p.ChannelOffset[2],
                             &p.ColorRatioWeightsB.PositionWeights[1][2],
                             &h.RampSlope,
                             &h.Steps[0].SourceWeight,
                             &h.Steps[1].ReferenceWeight,
                             &p.GamutBlendParams.LumaRampSlope,
                             &p.GamutBlendParams.SatKnee,
                             &p.GamutBlendParams.Strength,
                             &p.LumaChromaBlendParams.RampScale,
                             &p.LumaChromaBlendParams.WeightScale,
                             &p.LumaChromaBlendParams.TargetC};
  // One chance in twelve leaves most settings ordinary, so an odd value meets stages that still
  // work. The saturation coefficient is not in the list: moving it to or from zero would switch
  // the curve's form.
  for (float* setting : settings) {
    if (random.OneIn(12)) *setting = odd();
  }
  // Mosaic is left out because its floor is converted to an integer, which is undefined for NaN,
  // infinity and 3e38.
  if (picture.source != Source::kMosaic && random.OneIn(6)) p.DenominatorFloor = odd();
  if (random.OneIn(3)) p.CurveShift = random.Int(0, 40);
  h.ReferenceChannel = static_cast<int32_t>(random.Bits());
  h.Steps[0].Target = static_cast<int16_t>(random.Int(-2, 4));
  h.Steps[1].Source = static_cast<int16_t>(random.Bits());

  for (int i = 0; i < 2000 && !picture.TakesCodes(); ++i)
    p.CurveTable.Values[random.Int(0, 32767)] = odd();
  if (picture.use3DTable)
    picture.SetLut(3, [&](int) { return random.OneIn(12) ? odd() : random.Float(0, 1); });
}

// Which of several NaNs an operation passes on is not fixed.
Bytes WithOneNan(Bytes buffer, const FormatInfo& format) {
  // Gives NaNs one bit pattern, so that comparing bytes treats them as equal. Four 0xFF bytes are
  // themselves a NaN, so a NaN on one side alone still differs.
  for (size_t i = 0; format.sampleBytes == 4 && i < buffer.size(); i += 4) {
    float value;
    std::memcpy(&value, &buffer[i], 4);
    if (std::isnan(value)) std::fill_n(&buffer[i], 4, 0xFF);
  }
  return buffer;
}

class EveryConverter : public testing::TestWithParam<std::tuple<Source, int>> {
 protected:
  void CompareWithModel(bool hostile) {
    const auto [source, format] = GetParam();
    // A fixed seed for each source, format and kind of run makes failures repeatable. Seeds stay
    // distinct for up to 50 formats, as format * 2 + hostile is then at most 99.
    Random random(static_cast<int>(source) * 100 + format * 2 + hostile);
    for (int round = 0; round < 3 * kOptionSets; ++round) {
      Picture picture(source, kFormatInfos[format], round % kOptionSets, EitherGuard(random));
      RandomizeGeometry(picture, random);
      RandomizeStages(picture, random);
      if (hostile) Sabotage(picture, random);
      const bool anySample = hostile && random.OneIn(3);
      picture.SetPlanes([&](int plane, int) {
        // In about a third of the hostile rounds samples use the full 16 bits, and the cast in
        // SetPlanes turns values above 32767 negative in the signed planes. Otherwise luma has 12
        // bits and chroma stays moderate.
        return anySample    ? random.Int(0, 65535)
               : plane == 0 ? random.Int(0, 4095)
                            : random.Int(-600, 600);
      });

      const int step = IsBlockColor(source) ? 2 : 1, top = picture.rect.y,
                height = picture.rect.height;
      // Block colour needs even row counts, so the split is even there. It may be 0 or the full
      // height, which leaves one band empty. The lower band is converted first, so a dependence on
      // band order would show.
      const int split = step * random.Int(0, height / step);
      const Bytes actual = picture.ConvertBands({{top + split, height - split}, {top, split}});
      ASSERT_EQ(WithOneNan(actual, picture.format),
                WithOneNan(model::Convert(picture), picture.format))
          << "round " << round << ", options " << round % kOptionSets;
    }
  }
};

std::string NameOf(const testing::TestParamInfo<EveryConverter::ParamType>& test) {
  constexpr const char* kNames[] = {"Mosaic_", "FullResolution_", "Interpolating_", "Weighted_"};
  const auto [source, format] = test.param;
  return kNames[static_cast<int>(source)] + std::string(kFormatInfos[format].name);
}
INSTANTIATE_TEST_SUITE_P(Pictures, EveryConverter,
                         testing::Combine(testing::ValuesIn(kSources),
                                          testing::Range<int>(0, std::size(kFormatInfos))),
                         NameOf);

TEST_P(EveryConverter, MatchesTheModel) { CompareWithModel(false); }
TEST_P(EveryConverter, MatchesTheModelOnHostileSettings) { CompareWithModel(true); }

TEST(KnownPixels, ColorTransforms) {
  Picture lumaChroma(Source::kFullResolution, InfoOf(BgraFloat), 0);
  lumaChroma.SetFlatPlanes(10, 1, 0);
  EXPECT_THAT(lumaChroma.Pixel<float>(), ElementsAre(11.5, 9.5, 9.5, 1));
  // Extreme chroma: red reaches 67582.5 and is cut to 4095, blue falls below zero and becomes 0,
  // and green is 2048 + 16384 - 16383.5 = 2048.5.
  lumaChroma.SetFlatPlanes(2048, -32768, 32767);
  EXPECT_THAT(lumaChroma.Pixel<float>(), ElementsAre(0, 2048.5, 4095, 1));

  // A = 300, B = 30 and C = 60 are red 360, green 240 and blue 300.
  for (const Source source : {Source::kInterpolating, Source::kWeighted}) {
    Picture blockColor(source, InfoOf(Bgra8), 0);
    blockColor.p.CurveShift = 2;
    blockColor.SetFlatPlanes(300, 15, 30);
    EXPECT_THAT(blockColor.Pixel<uint8_t>(), ElementsAre(75, 60, 90, 255));
  }
}

TEST(KnownPixels, MosaicChromaFollowsLuma) {
  // p, y and q are luma left of, at and right of the pixel; c0 and c1 are the chroma on either
  // side. In the second case the floor of 16 replaces q - p = 4: 2 * 800 / 16 = 100, and (1200 +
  // 100 + 2) >> 2 = 325. With a floor of 1 the quotient is 400 and so is the result.
  const struct {
    int p, y, q, c0, c1, floor, expected;
  } kCases[] = {{1000, 1300, 2000, 100, 500, 1, 220},
                {1000, 1003, 1004, 100, 500, 16, 325},
                {1000, 1003, 1004, 100, 500, 1, 400},
                {1000, 2500, 2000, 100, 500, 1, 500},
                {1000, 1000, 1000, 101, -40, 1, 31}};
  for (const auto& c : kCases) {
    Picture picture(Source::kMosaic, InfoOf(RgbFloat), 0);
    // Phase 3 puts the Cb sites on even rows and columns, so pixel 1 lies midway between two of
    // them in its row.
    picture.p.MosaicPhase = 3;
    picture.p.DenominatorFloor = c.floor + 0.9f;
    picture.SetPlanes([&](int plane, int i) {
      return plane == 0   ? (i == 0   ? c.p
                             : i == 1 ? c.y
                                      : c.q)
             : plane == 1 ? (i == 0 ? c.c0 : c.c1)
                          : 0;
    });
    const std::vector<float> rgb = picture.Pixel<float>(1);
    EXPECT_EQ((rgb[2] - rgb[1]) / 2, c.expected);
  }
}

TEST(KnownPixels, EachMosaicPhaseHasItsSites) {
  // The corner of each 2x2 block that keeps a sample, as (row, column) parities.
  constexpr std::pair<int, int> kTopLeft{0, 0}, kTopRight{0, 1}, kBottomLeft{1, 0},
      kBottomRight{1, 1};
  const struct {
    std::pair<int, int> cb, cr;
  } kPhases[] = {{kBottomLeft, kTopRight},
                 {kTopRight, kBottomLeft},
                 {kBottomRight, kTopLeft},
                 {kTopLeft, kBottomRight}};
  // Samples in a checkerboard of 0 and 96 (Cb) or -64 (Cr), by the parity of their index in rows
  // of 21: with flat luma, a pixel off the sites gets half of that.
  for (uint32_t phase = 0; phase < 4; ++phase) {
    Picture picture(Source::kMosaic, InfoOf(RgbFloat), 0);
    // Makes the chroma pitch 21, which is odd, so that samples one above the other differ in
    // parity. With an even pitch a pixel halfway between two rows would get 0 or 96 instead of 48.
    picture.stride = 42;
    picture.p.MosaicPhase = phase;
    picture.SetPlanes([&](int plane, int i) {
      return plane == 0 ? 2048 : plane == 1 ? 96 * (i & 1) : -64 * (i & 1);
    });
    const Bytes buffer = picture.Convert();
    for (int row = 0; row < 2; ++row) {
      for (int column = 0; column < 32; ++column) {
        float rgb[3];
        std::memcpy(rgb, &buffer[(row * 32 + column) * sizeof rgb], sizeof rgb);
        const int block = (row / 2 * 21 + column / 2) & 1;
        const std::pair site{row % 2, column % 2};
        SCOPED_TRACE(testing::Message()
                     << "phase " << phase << ", pixel " << row << ", " << column);
        EXPECT_EQ((rgb[2] - rgb[1]) / 2, site == kPhases[phase].cb ? 96 * block : 48);
        EXPECT_EQ((rgb[0] - rgb[1]) / 2, site == kPhases[phase].cr ? -64 * block : -32);
      }
    }
  }
}

// Sends (red, green, blue) into the stages after the colour transform.
void SetRgb(Picture& picture, int red, int green, int blue) {
  // The inverse of the luma-chroma transform. The divisions must come out exact, so the colours
  // differ by even amounts and red + 2 * green + blue is a multiple of 4.
  picture.SetFlatPlanes((red + 2 * green + blue) / 4, (blue - green) / 2, (red - green) / 2);
}

TEST(KnownPixels, OptionalStages) {
  Picture highlight(Source::kFullResolution, InfoOf(RgbFloat), kHighlight);
  // The reference is green, 96. The first step lifts red: its source, blue at 64, has ramp 1, so m
  // = 96, and red's own ramp of 0.5 gives 48 + 24 = 72. The second step reads that 72, whose ramp
  // is 1 as well, and blue goes to 96; with the old 48 it would stop at 84.
  highlight.p.HighlightBlendSettings = {0.03125f, -1, 1, {{0, 2, 1, 1}, {2, 0, 1, 1}}};
  SetRgb(highlight, 48, 96, 64);
  EXPECT_THAT(highlight.Pixel<float>(), ElementsAre(72, 96, 96));

  Picture gamut(Source::kFullResolution, InfoOf(RgbFloat), kGamut);
  // Saturation is 1 and is compressed to 0.75, so w = 0.25. The second matrix is zero and yields
  // the blue value, 0, which leaves red at 4 - 0.25 * 4 = 3, inexact because of the reciprocal
  // estimate.
  gamut.p.GamutBlendParams = {0, 1, 0.5f, 0.25f, 1, 0.5f};
  SetRgb(gamut, 4, 0, 0);
  EXPECT_THAT(gamut.Pixel<float>(), ElementsAre(testing::FloatNear(3, 1e-5f), 0, 0));

  // B = 10 and C = 20 become 42.5 and -8.75.
  Picture tint(Source::kInterpolating, InfoOf(Rgb16), kLumaChroma);
  tint.p.LumaChromaBlendParams = {86, 0.0078125f, 0, 1, 0.5f, -0.25f};
  std::ranges::fill(tint.p.ChannelGain, 2);
  tint.SetFlatPlanes(150, 5, 10);
  EXPECT_THAT(tint.Pixel<uint16_t>(), ElementsAre(220, 255, 425));

  Picture saturation(Source::kFullResolution, InfoOf(Rgba8), kSaturation);
  saturation.p.SaturationCoefficient = 0.25f;
  saturation.SetCurve([](int i) { return i / 16.0; });
  SetRgb(saturation, 12, 8, 4);
  EXPECT_THAT(saturation.Pixel<uint8_t>(), ElementsAre(149, 130, 112, 255));

  // Only the corners (0, 0, 0), (0, 0, 1), (1, 0, 1) and (1, 1, 1) count, a quarter each.
  Picture lut(Source::kFullResolution, InfoOf(RgbFloat), kLut);
  lut.SetCurve([](int i) { return i / 16.0; });
  // Corner n holds 4 * 2^n in its three channels, so a quarter of corners 0, 1, 5 and 7 is 1, 2,
  // 32 and 128, and the sum identifies the corners read. The fractions are 0.5, 0.25 and 0.75.
  lut.SetLut(2, [](int i) { return static_cast<float>(4 << i / 3); });
  SetRgb(lut, 8, 4, 12);
  EXPECT_THAT(lut.Pixel<float>(), Each(1 + 2 + 32 + 128));
}

TEST(KnownPixels, OnlyLumaChromaPicturesFoldTheVideoRangeIntoTheScale) {
  for (const Source source : kSources) {
    Picture picture(source, InfoOf(Rgba8), kSaturation);
    // Expanded and scaled by 255 this comes to about 134.5, so the way it is rounded decides
    // between 134 and 135.
    picture.SetCurve([](int) { return 0.5137179f; });
    picture.SetFlatPlanes(100, 0, 0);
    EXPECT_EQ(picture.Pixel<uint8_t>()[0], IsBlockColor(source) ? 134 : 135);
  }
}

// Values near ties, where one rounding in place of two moves the code by one.
TEST(KnownPixels, FoldedVideoRangeRoundsOnceWithConstantsRoundedToFloat) {
  constexpr float kScale = 256.0f / 219, kOffset = -16.0f / 219;
  const struct {
    PixelFormat format;
    float value;
  } kCases[] = {{Rgba8, 0.0675321668f},
                {Rgba8, 0.0943704024f},
                {Rgb16Planar, 0.0707825199f},
                {Rgb16Planar, 0.890928209f}};
  for (const auto& c : kCases) {
    const float top = c.format == Rgba8 ? 255 : 65535;
    const float a = kScale * top, b = kOffset * top, expanded = c.value * kScale + kOffset;
    const float folded = std::nearbyint(std::clamp(c.value * a + b, 0.0f, top));
    const float twoSteps = std::nearbyint(std::clamp(expanded * top, 0.0f, top));
    // Confirms that the value tells the two roundings apart before the converters are tested with
    // it.
    ASSERT_EQ(std::abs(folded - twoSteps), 1) << c.value;
    for (const Source source : kSources) {
      Picture picture(source, InfoOf(c.format), kSaturation);
      picture.SetCurve([&](int) { return c.value; });
      picture.SetFlatPlanes(100, 0, 0);
      const int code =
          c.format == Rgba8 ? picture.Pixel<uint8_t>()[0] : picture.Pixel<uint16_t>()[0];
      EXPECT_EQ(code, IsBlockColor(source) ? twoSteps : folded)
          << c.value << ", " << static_cast<int>(source);
    }
  }
}

// v reaches the curve as the channel gain.
TEST(KnownPixels, WhichCurveCodeAValueReads) {
  const struct {
    float value;
    uint32_t shift;
    int entry;
  } kCases[] = {
      // Rounded half to even, then shifted.
      {2.5f, 0, 2},
      {5.5f, 1, 3},
      {65535, 1, 32767},
      // Below the table, and NaN.
      {-5, 0, 0},
      {NAN, 0, 0},
      // 3e9 is read as 2^31 - 1: shifted itself, it would read 32767 (clamped), 2861 and 1. The
      // last is the largest float below 2^31.
      {3e9f, 17, 16383},
      {3e9f, 20, 2047},
      {3e9f, 31, 0},
      {3e9f, 32, 0},
      {2147483520.0f, 30, 1},
  };
  for (const auto& c : kCases) {
    // Highlight blending is on because without it a channel is capped at 65535 before the curve,
    // and larger values would not get there. Its default settings change nothing.
    Picture picture(Source::kFullResolution, InfoOf(Rgb16), kHighlight);
    picture.p.CurveShift = c.shift;
    picture.p.ChannelGain[0] = c.value;
    picture.SetFlatPlanes(1, 0, 0);
    EXPECT_EQ(picture.Pixel<uint16_t>()[0], c.entry) << c.value << " >> " << c.shift;
  }
}

TEST(KnownPixels, CodesTooLargeForTheFormat) {
  // Rgb16 stores the low 16 bits: 70000 - 65536 = 4464. The other two formats treat the code as
  // signed, so 70000 stops at 65535 and 0xFFFFFFFF, being -1, becomes 0.
  const struct {
    PixelFormat format;
    uint32_t code;
    int stored;
  } kCases[] = {{Rgb16, 70000, 4464},
                {Rgb16, 0xFFFFFFFF, 65535},
                {Rgba16, 70000, 65535},
                {Bgra16, 0xFFFFFFFF, 0}};
  for (const auto& c : kCases) {
    Picture picture(Source::kInterpolating, InfoOf(c.format), 0);
    picture.SetCurve([&](int) { return c.code; });
    picture.SetFlatPlanes(100, 0, 0);
    EXPECT_EQ(picture.Pixel<uint16_t>()[0], c.stored);
  }

  // The top byte of green lands in the next pixel's red, but not beyond each run of four.
  for (const Source source : kSources) {
    Picture picture(source, InfoOf(Rgba8), 0);
    picture.SetCurve([](int i) { return i == 0 ? 0 : 1 << 24; });
    picture.p.ChannelGain[0] = picture.p.ChannelGain[2] = 0;
    picture.SetFlatPlanes(100, 0, 0);
    // Not compared with the model, which stores each pixel by itself.
    const Bytes buffer = picture.Convert();
    for (size_t pixel = 0; pixel < buffer.size() / 4; ++pixel)
      ASSERT_EQ(buffer[4 * pixel], pixel % 4 != 0);
  }
}

// A large code at every third column spoils only the pixel after it, in its own row.
TEST(KnownPixels, LargeEightBitCodesReachOnlyTheNextPixelInTheRow) {
  for (const Source source : kSources) {
    for (const PixelFormat format : {Rgba8, Bgra8}) {
      for (const int options : {0, int{kBottomUp}}) {
        Picture picture(source, InfoOf(format), options);
        // Column 37, the last, has a large code, so a spill over the row's end would show in
        // column 0 of the next row in the buffer.
        picture.rect.width = picture.p.ColumnLimit = 38;
        // A multiple of 3, so the pattern of columns is the same in each row.
        picture.stride = 48;
        picture.p.ColorPlaneWidth = 24;
        // The weighted source reads its level one column to the right, so the pattern moves along
        // to stay on the same output columns.
        const int first = source == Source::kWeighted ? 1 : 0;
        picture.SetPlanes([&](int plane, int i) {
          return plane != 0 ? 0 : ((i % 48 + 48) % 48 - first) % 3 == 1 ? 200 : 100;
        });
        picture.SetCurve([](int i) { return i == 200 ? 0xFFFFFFFF : i; });
        SCOPED_TRACE(testing::Message() << picture.format.name << ", options " << options
                                        << ", source " << static_cast<int>(source));
        const Bytes buffer = picture.Convert();
        for (size_t pixel = 0; pixel < buffer.size() / 4; ++pixel) {
          ASSERT_EQ(buffer[4 * pixel + 3], 255) << pixel;
          if (pixel % 38 % 3 == 0) {
            ASSERT_THAT(std::vector(&buffer[4 * pixel], &buffer[4 * pixel + 3]), Each(100))
                << pixel;
          }
        }
      }
    }
  }
}

TEST(ExtremeValues, TooBrightIsWhite) {
  for (const Source source : kSources) {
    for (const PixelFormat format : {Rgba8, Rgb16, Bgra16, Rgb16Planar}) {
      for (const int options : {int{kHighlight}, int{kSaturation}, int{kLut}}) {
        for (const float bright : {3e9f, 3e38f}) {
          Picture picture(source, InfoOf(format), options);
          std::ranges::fill(picture.p.ChannelOffset, bright);
          // With codes, only the last entry is white, so the index must end at 32767. Otherwise
          // the entries are so large that scaling 3e38 / 2 to the sample range overflows to
          // infinity, which must still give the top code.
          picture.SetCurve([&](int i) -> double {
            return options != kHighlight ? bright / 2
                   : i < 32767           ? 0
                   : format == Rgba8     ? 255
                                         : 65535;
          });
          if (options == kLut) picture.SetLut(2, [&](int) { return bright; });
          picture.SetFlatPlanes(100, 0, 0);
          EXPECT_THAT(picture.Convert(), Each(0xFF))
              << picture.format.name << ", options " << options;
        }
      }
    }
  }
}

TEST(ExtremeValues, EachStageHasOneOutcomeForNan) {
  using Edit = void (*)(ConversionParams&);
  const Edit nanIndex = [](ConversionParams& p) { p.CurveIndexScale = NAN; };
  // The line is 2 * v and the quadratic 3 * v, so the result tells which was taken: 100 gives 300
  // >> 2 = 75 from the quadratic and would give 50 from the line.
  const Edit nanKnee = [](ConversionParams& p) { p.SourceCurve = {2, 0, 0, 3, 0, NAN, 0}; };
  const struct {
    Source source;
    int options;
    Edit edit;
    int expected;
  } kCases[] = {
      {Source::kMosaic, 0, [](ConversionParams& p) { std::ranges::fill(p.ChannelGain, NAN); },
       16384},
      {Source::kWeighted, 0, [](ConversionParams& p) { p.BlackLevel = NAN; }, 16384},
      {Source::kInterpolating, 0, [](ConversionParams& p) { p.PrimaryMatrix[0][0] = NAN; }, 0},
      {Source::kMosaic, 0, nanKnee, 75},
      {Source::kInterpolating, 0, nanKnee, 16384},  // the colour is NaN too
      {Source::kFullResolution, kLut, nanIndex, 65528},
      {Source::kFullResolution, kSaturation | kGamut, nanIndex, 65535},
      {Source::kFullResolution, kSaturation, nanIndex, 0},
      {Source::kInterpolating, kLut, nanIndex, 0},
      {Source::kWeighted, kLut, [](ConversionParams& p) { p.CurveTable.Values[100] = NAN; }, 65528},
  };
  for (const auto& c : kCases) {
    Picture picture(c.source, InfoOf(Rgb16), c.options);
    // A NaN that was clamped to 65535 now reads entry 16383, well inside the table, and so differs
    // from one that went to either end.
    picture.p.CurveShift = 2;
    picture.SetFlatPlanes(100, 0, 0);
    c.edit(picture.p);
    for (const size_t pixel : {0, 9, 32, 63}) {
      EXPECT_NEAR(picture.Pixel<uint16_t>(pixel)[0], c.expected, c.expected == 16384)
          << "case " << &c - kCases;
    }
  }
}

TEST(UnsafeCalls, WriteNothing) {
  using Edit = void (*)(Picture&);
  const Edit none = [](Picture&) {};
  const std::vector<Source> all(std::begin(kSources), std::end(kSources));
  const std::vector<Source> blockColor = {Source::kInterpolating, Source::kWeighted};
  // The rectangle is rows 4 to 7. Two sums would look harmless if they wrapped: 65534 + 6 becomes
  // 4 in 16 bits, and the rectangle's end becomes 3 in 32. A table of size 895 has 3 * 895^3 =
  // 2150752125 floats, past the range of a signed 32-bit index; 894 would still fit.
  const struct {
    const char* what;
    std::vector<Source> sources;
    Edit edit;
    int firstRow = 4, rowCount = 2;
  } kCases[] = {
      {"no rows", all, none, 4, 0},
      {"band above the rectangle", all, none, 2, 4},
      {"band below the rectangle", all, none, 6, 4},
      {"band end beyond 16 bits", all, none, 65534, 6},
      {"rectangle end beyond 32 bits", all, [](Picture& c) { c.rect.y = UINT32_MAX; }, 0, 2},
      {"narrow", {Source::kMosaic, Source::kFullResolution}, [](Picture& c) { c.rect.width = 30; }},
      {"narrow", blockColor, [](Picture& c) { c.rect.width = c.p.ColumnLimit = 14; }},
      {"odd row count", blockColor, none, 4, 3},
      {"column limit", blockColor, [](Picture& c) { c.p.ColumnLimit = 33; }},
      {"no column step", blockColor, [](Picture& c) { c.p.ColorStepX = 0; }},
      {"no row step", blockColor, [](Picture& c) { c.p.ColorStepY = 0; }},
      {"phase", {Source::kMosaic}, [](Picture& c) { c.p.MosaicPhase = 4; }},
      {"no table", all, [](Picture& c) { c.lut3d = nullptr; }},
      {"small table", all, [](Picture& c) { c.lut3dSize = 1; }},
      {"large table", all, [](Picture& c) { c.lut3dSize = 895; }},
  };
  for (const auto& c : kCases) {
    for (const Source source : c.sources) {
      Picture picture(source, InfoOf(Rgba8), kLut);
      picture.rect = {0, 4, 32, 4};
      // A phase out of range must not matter to sources without a mosaic.
      if (source != Source::kMosaic) picture.p.MosaicPhase = 7;
      picture.SetFlatPlanes(100, 0, 0);
      // The unedited call has to write, here the first pixel's opaque alpha; otherwise an
      // untouched buffer would prove nothing about the edit.
      ASSERT_EQ(picture.ConvertBands({{4, 2}})[3], 0xFF);
      c.edit(picture);
      EXPECT_THAT(picture.ConvertBands({{c.firstRow, c.rowCount}}), Each(kUntouched)) << c.what;
    }
  }
}

TEST(Bands, OtherColorStepsAdvanceByWholeColumnsForEachGroup) {
  Picture picture(Source::kInterpolating, InfoOf(RgbFloat), 0);
  picture.rect.width = picture.p.ColumnLimit = picture.p.ColorPlaneWidth = 200;
  picture.stride = 208;
  // Each Cb-plane sample is its own index, so the colour that comes out tells which sample was
  // read.
  picture.SetPlanes([](int plane, int i) { return plane == 0 ? 1000 : plane == 1 ? i : 0; });
  picture.p.ColorStepX = 3;
  const Bytes buffer = picture.Convert();
  for (int group = 0; group < 12; ++group) {
    float rgb[3];
    std::memcpy(rgb, &buffer[(8 + 16 * group) * sizeof rgb], sizeof rgb);
    // The integer divisions are intended: a group of 16 columns advances 16 / 3 = 5 samples, not
    // 5.33, and its middle column adds 8 / 3 = 2, so group 3 reads sample 17. Blue minus green is
    // 2 * B, and B is twice the sample, hence the 4.
    EXPECT_NEAR((rgb[2] - rgb[1]) / 4, 8 / 3 + group * (16 / 3), 0.01);
  }
}

TEST(Bands, OnlyTheBandAndTheGroupsBeforeTheColumnLimitAreWritten) {
  // Pairs of column limit and columns written. Even -1 lets 16 columns through; a limit of 9
  // brings 24, and 25 brings 40.
  for (const auto& [limit, columns] : {std::pair{-1, 16}, {8, 16}, {9, 24}, {24, 24}, {25, 40}}) {
    Picture picture(Source::kInterpolating, InfoOf(Rgba8), kBottomUp);
    picture.rect = {7, 10, 40, 8};
    picture.stride = 48;
    picture.p.ColumnLimit = limit;
    picture.SetFlatPlanes(100, 0, 0);
    const Bytes buffer = picture.ConvertBands({{12, 2}});
    for (int pixel = 0; pixel < 40 * 8; ++pixel) {
      // Rows 12 and 13 are rows 2 and 3 of the rectangle, which bottom-up order puts at 8 - 1 - 2
      // = 5 and at 4.
      const bool written = (pixel / 40 == 4 || pixel / 40 == 5) && pixel % 40 < columns;
      ASSERT_EQ(buffer[4 * pixel], written ? 100 : kUntouched)
          << "limit " << limit << ", pixel " << pixel;
    }
  }
}

}  // namespace
}  // namespace zenthra::test
