/*
 * Wraps a libjpeg-turbo decoder, a zimg filter graph and a bare AVX2 loop as workloads to compare
 * the library with. Each is a single piece that handles the whole scene. Compression, graph
 * building and the filling of input planes happen before the workload is returned, so that running
 * the piece times only the decoding or conversion. The closures own or share what they need, which
 * keeps handles and buffers alive as long as the workload.
 */
#include "bench/yardsticks.h"

#include <immintrin.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <zimg++.hpp>

#include "support/conversion_settings.h"

namespace zenthra::bench {
namespace {

void CheckJpeg(int status) {
  if (status != 0) throw std::runtime_error(tjGetErrorStr());
}

std::vector<uint8_t> CompressScene(int quality) {
  const std::shared_ptr<void> encoder(tjInitCompress(), tjDestroy);
  // This is the largest size the JPEG can reach, which TJFLAG_NOREALLOC needs: the library then
  // writes into the vector's memory and never replaces it. Afterwards `size` holds the real
  // length.
  unsigned long size = tjBufSize(kWidth, kHeight, TJSAMP_420);
  std::vector<uint8_t> jpeg(size);
  uint8_t* bytes = jpeg.data();
  CheckJpeg(tjCompress2(encoder.get(), Scene().pixels[0].data(), kWidth, 0, kHeight, TJPF_RGB,
                        &bytes, &size, TJSAMP_420, quality, TJFLAG_NOREALLOC));
  jpeg.resize(size);
  return jpeg;
}

// `aligned_alloc` wants a multiple of the alignment, so the size is rounded up: 100 bytes become
// 128.
std::shared_ptr<uint16_t[]> AlignedBuffer(size_t bytes) {
  return {static_cast<uint16_t*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64)), std::free};
}

}  // namespace

// The search relies on files growing with quality: if 91 is the first to exceed `bytes`, 90 is
// used. It starts at 2 so that the result is at least 1, the lowest quality there is, and ends at
// 99 if none up to there is too large.
Workload JpegDecoding(size_t bytes) {
  // Of the two qualities around the size, the smaller file: that favours the yardstick.
  const int quality =
      FirstWhere(2, 100, [&](int q) { return CompressScene(q).size() > bytes; }) - 1;
  const auto decode =
      [jpeg = CompressScene(quality),
       decoder = std::shared_ptr<void>(tjInitDecompress(), tjDestroy),
       planes = std::vector<uint8_t>(tjBufSizeYUV2(kWidth, 1, kHeight, TJSAMP_420))](int) mutable {
        // Stops at the planes, without upsampling or conversion to RGB, since the slice decoder it
        // is compared with also delivers luma and chroma.
        CheckJpeg(tjDecompressToYUV2(decoder.get(), jpeg.data(), jpeg.size(), planes.data(), kWidth,
                                     1, kHeight, 0));
      };
  return {1, decode};
}

Workload ZimgConverting(support::ChromaLayout layout) {
  zimgxx::zimage_format from;
  from.width = kWidth;
  from.height = kHeight;
  from.pixel_type = ZIMG_PIXEL_WORD;
  from.pixel_range = ZIMG_RANGE_FULL;
  // Copied here to share the size and sample type; the subsampling set below must not reach the
  // RGB side.
  zimgxx::zimage_format to = from;

  from.depth = 12;
  // zimg takes the logarithm of the factor: 1 halves the chroma in both directions, 0 leaves it
  // whole.
  from.subsample_w = from.subsample_h = layout == support::ChromaLayout::kMosaic;
  from.color_family = ZIMG_COLOR_YUV;
  from.matrix_coefficients = ZIMG_MATRIX_BT2020_NCL;
  from.transfer_characteristics = ZIMG_TRANSFER_BT709;
  from.color_primaries = ZIMG_PRIMARIES_BT2020;
  to.depth = 16;
  to.color_family = ZIMG_COLOR_RGB;
  to.matrix_coefficients = ZIMG_MATRIX_RGB;
  to.transfer_characteristics = ZIMG_TRANSFER_IEC_61966_2_1;
  to.color_primaries = ZIMG_PRIMARIES_BT709;

  zimgxx::zfilter_graph_builder_params options;
  // Allows zimg its faster, less exact transfer curves, which favours the yardstick.
  options.allow_approximate_gamma = 1;
  const auto graph =
      std::make_shared<zimgxx::FilterGraph>(zimgxx::FilterGraph::build(from, to, &options));

  constexpr size_t kRowBytes = kWidth * sizeof(uint16_t);
  // The scratch buffer has to stay first, because the closure passes `buffers[0]` as such.
  std::vector<std::shared_ptr<uint16_t[]>> buffers = {AlignedBuffer(graph->get_tmp_size())};
  zimgxx::zimage_buffer_const source;
  zimgxx::zimage_buffer destination;
  const auto addPlane = [&](int k, const auto& plane, int bias) {
    uint16_t* samples = buffers.emplace_back(AlignedBuffer(kRowBytes * kHeight)).get();
    // Taken before the loop below moves `samples` on. ZIMG_BUFFER_MAX says that the whole plane is
    // in memory, not a ring of rows.
    source.plane[k] = {samples, static_cast<ptrdiff_t>(plane.Width() * sizeof(uint16_t)),
                       ZIMG_BUFFER_MAX};
    for (int y = 0; y < plane.Height(); ++y) {
      for (int x = 0; x < plane.Width(); ++x)
        *samples++ = static_cast<uint16_t>(plane.At(y, x) + bias);
    }
    destination.plane[k] = {buffers.emplace_back(AlignedBuffer(kRowBytes * kHeight)).get(),
                            kRowBytes, ZIMG_BUFFER_MAX};
  };
  addPlane(0, ScenePlanes(layout).luma, 0);
  // Chroma is stored around 0 and zimg expects unsigned codes, so 0 becomes 2048, the middle of 12
  // bits.
  addPlane(1, ScenePlanes(layout).cb, 2048);
  addPlane(2, ScenePlanes(layout).cr, 2048);
  // `source` and `destination` hold bare pointers; the captured copy of `buffers` keeps their
  // memory alive.
  return {1, [=](int) { graph->process(source, destination, buffers[0].get()); }};
}

Workload ConversionFloor() {
  const support::LumaChromaPicture& picture = ScenePlanes(support::ChromaLayout::kFullResolution);
  const auto convert = [&picture, params = std::shared_ptr(MakeTypicalParams(picture, 255)),
                        dst = std::vector<uint32_t>(kWidth * kHeight)](int) mutable {
    const int* curve = reinterpret_cast<const int*>(params->CurveTable.Codes);
    // Widens eight 16-bit samples and looks them up at once. The mask keeps every index inside the
    // table, even for negative chroma: -1 widens to 65535 and lands on the last entry.
    const auto lookUp = [=](const void* samples) {
      const __m256i index =
          _mm256_cvtepu16_epi32(_mm_loadu_si128(static_cast<const __m128i*>(samples)));
      return _mm256_i32gather_epi32(curve, index & _mm256_set1_epi32(kCurveTableSize - 1), 4);
    };
    for (int y = 0; y < kHeight; ++y) {
      const uint16_t* luma = &picture.luma.At(y, 0);
      const int16_t *cb = &picture.cb.At(y, 0), *cr = &picture.cr.At(y, 0);
      uint32_t* row = &dst[y * kWidth];
      // The width of 3840 is a multiple of 8, so no pixels remain for a tail loop.
      for (int x = 0; x < kWidth; x += 8) {
        // Puts the codes in the low three bytes and leaves the fourth 0: codes 1, 2 and 3 give
        // 0x00030201. The store is unaligned because a vector does not promise 32-byte alignment.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x),
                            lookUp(luma + x) | _mm256_slli_epi32(lookUp(cb + x), 8) |
                                _mm256_slli_epi32(lookUp(cr + x), 16));
      }
    }
  };
  return {1, convert};
}

}  // namespace zenthra::bench
