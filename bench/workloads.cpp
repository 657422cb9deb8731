/*
 * Makes the scene, its planes and its bitstreams, and wraps slice decoding and band conversion as
 * workloads. One generated scene feeds everything: it is turned into planes, which the converters
 * read directly and which are coded once per mode for the decoders. These inputs are static and
 * last until the program ends, so the workloads refer to them, while each closure holds its output
 * buffers by value. CodedScene fills its map without a lock, so workloads are to be made before
 * threads start, not inside them.
 */
#include "bench/workloads.h"

#include <map>
#include <memory>
#include <stdexcept>

#include "support/conversion_settings.h"
#include "support/test_pictures.h"
#include "tables/block_shapes.h"

namespace zenthra::bench {
namespace {

using support::ChromaLayout;
using support::CodedPicture;
using support::LumaChromaPicture;

// Both divide the height of 2160 exactly, into 30 slices or 90 bands, so no rows are left over.
constexpr int kSliceHeight = 72, kBandHeight = 24;

// The encoder counts a slice in macroblock rows: in mode 0, where a macroblock is 8 lines high, 72
// lines make 9 rows.
CodedPicture Encode(const LumaChromaPicture& picture, int mode, int qualityIndex) {
  return EncodePicture(*GetZenthra(), support::MakeHeader(mode, qualityIndex), picture,
                       kSliceHeight / SampleShape(mode, 0, Plane::kLuma).height);
}

// Searches on every tenth slice, which is quicker and comes close enough.
int QualityIndexFor(double bitsPerPixel, int mode) {
  const support::RgbImage& scene = Scene();
  support::RgbImage sample{kWidth, kHeight / 10, {}};
  // Takes 72 lines at 0, 720 and 1440, which makes the 216 lines that `sample` was declared with.
  for (int top = 0; top < kHeight; top += 10 * kSliceHeight) {
    sample.pixels.insert(sample.pixels.end(), &scene.pixels[top * kWidth],
                         &scene.pixels[(top + kSliceHeight) * kWidth]);
  }
  const LumaChromaPicture picture = ToLumaChroma(sample, ChromaLayout::kMosaic);
  // Finds the lowest index whose bitstream fits, which relies on the size falling as the index
  // rises. At 3.5 bits the 829,440 sampled pixels may take 362,880 bytes. If no index below 255
  // fits, the result is 255, untested.
  return FirstWhere(0, 255, [&](int quality) {
    return 8.0 * Encode(picture, mode, quality).bitstream.size() <=
           bitsPerPixel * sample.pixels.size();
  });
}

}  // namespace

const support::RgbImage& Scene() {
  static const support::RgbImage scene = support::MakeGrainyScene(kWidth, kHeight);
  return scene;
}

const LumaChromaPicture& ScenePlanes(ChromaLayout layout) {
  // The first call makes both layouts, whichever one it asks for.
  static const LumaChromaPicture mosaic = ToLumaChroma(Scene(), ChromaLayout::kMosaic);
  static const LumaChromaPicture full = ToLumaChroma(Scene(), ChromaLayout::kFullResolution);
  return layout == ChromaLayout::kMosaic ? mosaic : full;
}

const CodedPicture& CodedScene(int mode) {
  // A map keeps its elements in place as others are added, so references returned for earlier
  // modes stay valid.
  static std::map<int, CodedPicture> coded;
  if (!coded.contains(mode)) {
    coded[mode] = Encode(ScenePlanes(ChromaLayout::kMosaic), mode, QualityIndexFor(3.5, mode));
  }
  return coded[mode];
}

Workload Decoding(int mode, int level, uint8_t output) {
  const CodedPicture& coded = CodedScene(mode);
  const DecodeSettings settings{.Reserved = {}, .NoiseFillOn = 1};
  DecodeTables tables;
  GetZenthra()->PrepareDecodeTables(&tables, level, &coded.header, &settings, 0, 0);
  const SliceDecodeFn decode = GetZenthra()->GetSliceDecoder(output, level, &coded.header);

  const BlockShape luma = SampleShape(mode, level, Plane::kLuma);
  // Mode 0 at level 0 has 8 luma and 4 chroma lines to a macroblock, and so gets the mosaic
  // layout.
  const bool halfHeightChroma = 2 * SampleShape(mode, level, Plane::kChroma).height == luma.height;
  LumaChromaPicture picture(
      coded.macroblocksPerRow * 2 * luma.width, coded.macroblockRows * luma.height,
      halfHeightChroma ? ChromaLayout::kMosaic : ChromaLayout::kFullResolution);
  const size_t recordRow = coded.macroblocksPerRow * support::PackedRecordSize(mode, level);
  std::vector<int16_t> records(output == kDecodeSamples ? 0 : recordRow * coded.macroblockRows);

  // Each piece builds its own job and writes from its slice's first row on, so pieces can share
  // the closure's buffers.
  const auto decodeSlice = [=, &coded](int i) mutable {
    const support::CodedSlice& slice = coded.slices[i];
    SliceJob job = MakeSliceJob(coded, slice);
    SetSampleOutputs(job, slice, level, picture);
    // Comes after SetSampleOutputs, so that this pointer is the one that stands for packed output.
    if (output != kDecodeSamples) job.LumaOut = &records[slice.firstMacroblockRow * recordRow];
    if (!decode(&job, &tables, coded.bitstream.data())) throw std::runtime_error("a slice failed");
  };
  return {static_cast<int>(coded.slices.size()), decodeSlice};
}

Workload Converting(support::Source source, const support::FormatInfo& format, Stages stages) {
  constexpr int kLutSize = 33;
  const LumaChromaPicture& picture =
      ScenePlanes(source == support::Source::kFullResolution ? ChromaLayout::kFullResolution
                                                             : ChromaLayout::kMosaic);

  // Integer samples get their largest code, 255 for one byte or 65535 for two. Four-byte samples,
  // and runs with further stages, pass 0 instead.
  const bool takesCodes = stages == Stages::kFixed && format.sampleBytes < 4;
  const std::shared_ptr params =
      MakeTypicalParams(picture, takesCodes ? (1 << 8 * format.sampleBytes) - 1 : 0);
  if (stages == Stages::kAll) {
    params->HighlightBlendOn = params->GamutBlendOn = params->LumaChromaBlendOn = 1;
    params->SaturationCoefficient = -0.05f;
  }
  // The parameters are an argument here, so the switches above must be set first.
  const PixelConvertFn convert =
      GetConverter(*GetZenthra(), source, format.fourcc, *params, false, stages != Stages::kFixed);

  const DestRect rect{0, 0, kWidth, kHeight};
  const auto convertBand = [=, &picture, lut = support::MakeTypicalLut3D(kLutSize),
                            dst = std::vector<uint8_t>(format.BufferSize(rect))](int band) mutable {
    // Every band passes the start of the whole picture and buffer; only the first row differs,
    // 2136 for the last band.
    convert(dst.data(), params.get(), &picture.luma.At(0, 0), &picture.cb.At(0, 0),
            &picture.cr.At(0, 0), &rect, static_cast<uint16_t>(picture.luma.Stride()),
            static_cast<uint16_t>(band * kBandHeight), kBandHeight, lut.data(), kLutSize);
  };
  return {kHeight / kBandHeight, convertBand};
}

}  // namespace zenthra::bench
