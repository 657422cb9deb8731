// What the library asks of the threads that call it.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "support/conversion_settings.h"
#include "support/host_contract.h"
#include "support/parallel.h"
#include "support/picture_encoder.h"
#include "support/test_pictures.h"
#include "tests/test_util.h"

namespace zenthra::test {
namespace {

using support::ChromaLayout;
using support::LumaChromaPicture;

// Macroblocks 16, 24 or 32 samples wide all divide 192 evenly, and 144 is a multiple of both 8 and
// 12 rows.
constexpr int kWidth = 192, kHeight = 144;

// Decodes one picture and converts it with every stage on.
struct Player {
  Player(int mode, support::Source source)
      : coded(EncodePicture(
            *GetZenthra(), support::MakeHeader(mode, 10),
            ToLumaChroma(support::MakeGrainyScene(kWidth, kHeight), ChromaLayout::kMosaic), 3)),
        picture(kWidth, kHeight, ChromaLayout::kFullResolution),
        params(MakeTypicalParams(picture, 0)) {
    const DecodeSettings settings{.Reserved = {}, .NoiseFillOn = 1};
    // The tables are prepared once from the finished header, and all the slices then share them.
    GetZenthra()->PrepareDecodeTables(&tables, 0, &coded.header, &settings, 0, 0);
    params->HighlightBlendOn = params->GamutBlendOn = params->LumaChromaBlendOn = 1;
    params->SaturationCoefficient = 0.1f;
    // The converter is chosen by the values in `params`, so this has to follow the lines that
    // switch the stages on.
    convert = GetConverter(*GetZenthra(), source, RgbFloat, *params, false, true);
  }

  void Play(int threads) {
    support::ParallelFor(static_cast<int>(coded.slices.size()), threads, [&](int i) {
      // Each slice has a job of its own, with its own generator state and its own part of the
      // picture to write, so slices can run in any order.
      SliceJob job = MakeSliceJob(coded, coded.slices[i]);
      SetSampleOutputs(job, coded.slices[i], 0, picture);
      EXPECT_TRUE(GetZenthra()->GetSliceDecoder(kDecodeSamples, 0, &coded.header)(
          &job, &tables, coded.bitstream.data()));
    });
    const DestRect rect{0, 0, kWidth, kHeight};
    // Conversion starts only after the decoding loop, because it reads the finished planes. A band
    // is two rows: band 5 covers rows 10 and 11, while the plane pointers stay at the picture's
    // first sample.
    support::ParallelFor(kHeight / 2, threads, [&](int band) {
      convert(pixels.data(), params.get(), &picture.luma.At(0, 0), &picture.cb.At(0, 0),
              &picture.cr.At(0, 0), &rect, static_cast<uint16_t>(picture.luma.Stride()),
              static_cast<uint16_t>(2 * band), 2, lut.data(), kLutSize);
    });
  }

  static constexpr int kLutSize = 5;
  support::CodedPicture coded;
  DecodeTables tables;
  LumaChromaPicture picture;
  std::unique_ptr<ConversionParams> params;
  std::vector<float> lut = support::MakeTypicalLut3D(kLutSize);
  PixelConvertFn convert;
  std::vector<float> pixels = std::vector<float>(3 * kWidth * kHeight);
};

TEST(Threads, GiveTheBytesOfASingleThread) {
  // A source's place in `kSources` is the decode mode that goes with it.
  for (int mode = 0; const support::Source source : support::kSources) {
    Player alone(mode, source), together(mode, source);
    alone.Play(1);
    together.Play(8);
    EXPECT_TRUE(together.picture.luma == alone.picture.luma &&
                together.picture.cb == alone.picture.cb && together.picture.cr == alone.picture.cr)
        << "mode " << mode;
    EXPECT_EQ(together.pixels, alone.pixels) << "mode " << mode;
    ++mode;
  }
}

// Sanitizers and unoptimised builds pad every frame.
#if defined(NDEBUG) && !defined(ZENTHRA_SANITIZED)

// Runs `task` on a painted stack, and sees how much of the paint is gone.
size_t StackUsedBy(std::function<void()> task) {
  constexpr uint8_t kPaint = 0xC7;
  GuardedArena arena;
  // The painted buffer is the thread's whole stack of 1 MiB, so it has to outlive the thread.
  const std::span<uint8_t> stack = arena.Copy<uint8_t>(std::vector(1 << 20, kPaint));
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, stack.data(), stack.size());
  pthread_t thread;
  const auto run = [](void* call) -> void* {
    (*static_cast<std::function<void()>*>(call))();
    return nullptr;
  };
  if (pthread_create(&thread, &attributes, run, &task) != 0) throw std::runtime_error("no thread");
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  // The stack grows downwards, so the first byte from the bottom that lost its paint marks the
  // deepest write. The thread must have been joined before this scan.
  return stack.end() - std::ranges::find_if(stack, [](uint8_t byte) { return byte != kPaint; });
}

TEST(Stack, ACallNeedsAtMost16KiB) {
  // Starting a thread takes some stack too, which is measured with an empty task and subtracted.
  const size_t idle = StackUsedBy([] {});
  for (int mode = 0; const support::Source source : support::kSources) {
    // The player is built outside the measured thread, so only `Play` counts. It gets one thread,
    // as work done on another stack would not show in the paint.
    Player player(mode++, source);
    EXPECT_LE(StackUsedBy([&] { player.Play(1); }) - idle, 16u << 10);
  }
}

#endif

}  // namespace
}  // namespace zenthra::test
