// Every converter, on any settings, rectangle and band.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

#include "support/guarded_arena.h"
#include "support/host_contract.h"

namespace zenthra {
namespace {

using support::Source;

// Sanitizers do not see gathers, so a guard page follows the curve. Its entries are all kinds of
// float and of code.
ConversionParams& Params() {
  // Built once and kept for all inputs, since `Fuzz` resets only the settings in front of the
  // curve. The curve is the last member of the record, so its end is the record's end. The arena
  // comes first because the initializer below allocates from it.
  static support::GuardedArena arena;
  static ConversionParams& params = []() -> ConversionParams& {
    ConversionParams& made = arena.Allocate<ConversionParams>(1)[0];
    // The product wraps at 32 bits: entries 0, 1 and 2 are 0, 0x9E3779B9 and 0x3C6EF372. The
    // factor is odd, so no two entries are equal.
    for (uint32_t i = 0; uint32_t & code : made.CurveTable.Codes) code = i++ * 0x9E3779B9;
    return made;
  }();
  return params;
}

// Repeats `pattern` through `count` values.
template <class T>
std::vector<T> Tiled(size_t count, const std::vector<uint8_t>& pattern) {
  // The values start as zeros and stay so if the pattern is empty.
  std::vector<T> values(count);
  const std::span bytes = std::as_writable_bytes(std::span(values));
  // An empty pattern would never advance `at`, hence the test. Five 16-bit values and a pattern of
  // 4 bytes give copies of 4, 4 and 2 bytes.
  for (size_t at = 0; !pattern.empty() && at < bytes.size(); at += pattern.size()) {
    std::memcpy(&bytes[at], pattern.data(), std::min(pattern.size(), bytes.size() - at));
  }
  return values;
}

// Mostly the sound value, which a fuzzer would seldom hit upon.
template <class T>
T SoundOrAny(FuzzedDataProvider& input, T sound) {
  // 240 of the 256 byte values keep `sound`. An exhausted input yields 0 here, so it keeps it too.
  return input.ConsumeIntegral<uint8_t>() < 240 ? sound : input.ConsumeIntegral<T>();
}

void Fuzz(FuzzedDataProvider input) {
  const Source source = input.PickValueInArray(support::kSources);
  const support::FormatInfo format = input.PickValueInArray(support::kFormatInfos);
  const bool bottomUpRows = input.ConsumeBool(), use3DTable = input.ConsumeBool();

  // What a host promises to keep even, the library need not check.
  const uint32_t step = source == Source::kFullResolution ? 1 : 2;
  // Braces evaluate from left to right, so the fields draw on the input in a fixed order.
  const DestRect rect{step * input.ConsumeIntegralInRange(0u, 20u),
                      SoundOrAny(input, input.ConsumeIntegralInRange(0u, 9u)),
                      step * input.ConsumeIntegralInRange(0u, 255u),
                      input.ConsumeIntegralInRange(0u, 6u)};
  const auto firstRow = SoundOrAny(
      input, static_cast<uint16_t>(rect.y + step * input.ConsumeIntegralInRange(0u, 2u)));
  const auto rowCount = SoundOrAny(input, input.ConsumeIntegralInRange<uint16_t>(0, 6));
  // At most 40 + 510 + 9 = 559, so the cast loses nothing.
  const auto stride =
      static_cast<uint16_t>(rect.x + rect.width + input.ConsumeIntegralInRange(0, 9));
  const uint32_t lutSize = SoundOrAny(input, input.ConsumeIntegralInRange(0u, 9u));

  ConversionParams& params = Params();
  // `ConsumeData` copies only what the input still has. Without this, a short input would run with
  // settings left by an earlier one.
  std::memset(&params, 0, offsetof(ConversionParams, CurveTable));
  // Drawn before the bulk copy, which could use up a short input and leave these at their minimum.
  const auto geometry = input.ConsumeIntegral<uint64_t>();
  const int32_t columnLimit = SoundOrAny(input, static_cast<int32_t>(rect.width));
  input.ConsumeData(&params, offsetof(ConversionParams, CurveTable));
  // The i-th group of four bits, from the lowest: for 0xA3, bits(0) is 3 and bits(1) is 10.
  const auto bits = [&](int i) { return static_cast<int>(geometry >> 4 * i & 15); };
  params.MosaicPhase = bits(0) == 15 ? params.MosaicPhase : params.MosaicPhase % 4;
  // This and the assignments below must follow the bulk copy, which would overwrite them.
  params.ColumnLimit = columnLimit;
  params.ColorStepX = bits(1) == 15 ? 0 : 2;
  params.ColorStepY = bits(2) == 15 ? 0 : 2;
  // Offsets run from -8 to 7, so planes may also be read before their row 0 or column 0.
  params.SampleOffsetX = bits(3) - 8;
  params.SampleOffsetY = bits(4) - 8;
  params.ColorOffsetX = bits(5) - 8;
  params.ColorOffsetY = bits(6) - 8;
  // Colour rows are ColorPlaneWidth + 2 * ColorOffsetX apart. The 16 makes up for the lowest
  // offset, -8, so they are never closer than half the width.
  params.ColorPlaneWidth = static_cast<int32_t>(rect.width / 2) + 16 + bits(7);

  // A band outside the rectangle gets no planes to read, and a size out of range no table.
  const bool hasLut = lutSize >= 2 && lutSize <= 9;
  // Summed in 64 bits, because `y` can be any 32-bit value and y + height could wrap to a small
  // number.
  const bool inside =
      rowCount > 0 && firstRow >= rect.y && firstRow + rowCount <= uint64_t{rect.y} + rect.height;
  std::array<support::PlaneExtent, 3> extents;
  extents.fill({0, -1});
  if (inside && rect.width > 0)
    extents = support::PlaneExtentsOf(source, params, rect, stride, firstRow, rowCount);

  // Takes all that is left, so every other draw has to come before it.
  const std::vector<uint8_t> pattern = input.ConsumeRemainingBytes<uint8_t>();
  const auto plane0 = Tiled<uint16_t>(extents[0].Size(), pattern);
  const auto plane1 = Tiled<int16_t>(extents[1].Size(), pattern),
             plane2 = Tiled<int16_t>(extents[2].Size(), pattern);
  const auto lut = Tiled<float>(hasLut ? 3 * lutSize * lutSize * lutSize : 0, pattern);
  const float stray = 0;
  // Size 9 gets a real table, 10 to 894 get null, and 0, 1 or 895 get a pointer to a single float,
  // so that there the size alone must stop the call.
  const float* lut3d = hasLut ? lut.data() : lutSize < 2 || lutSize > 894 ? &stray : nullptr;
  std::vector<uint8_t> dst(format.BufferSize(rect));

  // Converters index from row 0, column 0, but each vector starts at `first`. With a first of -8
  // the pointer is data() + 8, and index -8 reads element 0.
  GetConverter(*GetZenthra(), source, format.fourcc, params, bottomUpRows, use3DTable)(
      dst.data(), &params, plane0.data() - extents[0].first, plane1.data() - extents[1].first,
      plane2.data() - extents[2].first, &rect, stride, firstRow, rowCount, lut3d, lutSize);
}

}  // namespace
}  // namespace zenthra

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zenthra::Fuzz({data, size});
  return 0;
}
