/*
 * Codes a picture into slices and sets up the jobs that decode them. EncodePicture gets the
 * quantisation factors from the provider's own tables, then has EncodeSlice run each band of
 * macroblock rows through one BlockEncoder per plane into a shared SliceWriter. The finished
 * substreams are appended to one bitstream, and each slice keeps their offsets and sizes.
 * MakeSliceJob copies those into a job; SetSampleOutputs comes after it, because it reads the mode
 * through the job's header pointer.
 */
#include "support/picture_encoder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "support/dct_basis.h"
#include "support/stream_writer.h"

namespace zenthra::support {
namespace {

// Transforms, quantises and writes the blocks of one plane.
class BlockEncoder {
 public:
  // Keeps the pointer to the factors without copying them, so the tables must outlive the encoder.
  BlockEncoder(int mode, Plane plane, const float* factors)
      : plane_(plane),
        shape_(CoefficientShape(mode, 0, plane)),
        scan_(MakeScan(mode, 0, plane)),
        factors_(factors),
        across_(DctBasis(shape_.width)),
        down_(DctBasis(shape_.height)) {}

  // `sample`(row, column) counts from the block's top-left corner.
  void Encode(SliceWriter& writer, auto sample) {
    // The transform is done in two passes: across each row into `rows` here, then down the columns
    // below, one coefficient at a time in scan order.
    double rows[kMaxBlockSize] = {};
    for (int y = 0; y < shape_.height; ++y) {
      for (int x = 0; x < shape_.width; ++x) {
        const double value = sample(y, x);
        for (int u = 0; u < shape_.width; ++u) rows[shape_.IndexOf(u, y)] += value * across_[u][x];
      }
    }

    int levels[kMaxBlockSize];
    for (int position = 0; position < shape_.Size(); ++position) {
      // Coefficients are stored column by column: with a height of 8, index 19 is horizontal
      // frequency 2 and vertical frequency 3.
      const int index = scan_[position], u = index / shape_.height, v = index % shape_.height;
      double coefficient = 0;
      for (int y = 0; y < shape_.height; ++y)
        coefficient += rows[shape_.IndexOf(u, y)] * down_[v][y];
      // With the DC held to 16383 either way, a difference of two DCs is at most 32766 and fits in
      // 15 bits.
      const double limit = position == 0 ? 16383 : 4095;
      levels[position] =
          static_cast<int>(std::lrint(std::clamp(coefficient / factors_[index], -limit, limit)));
    }
    // Stores this block's DC and subtracts the one before it: DCs of 50 and then 47 are written as
    // 50 and -3. The clamped level is what is kept, so the differences add up to the levels
    // without drift.
    levels[0] -= std::exchange(previousDc_, levels[0]);
    writer.PutBlock(plane_, std::span(levels, shape_.Size()));
  }

 private:
  Plane plane_;
  BlockShape shape_;
  Scan scan_;
  const float* factors_;
  Basis across_, down_;
  int previousDc_ = 0;
};

Substreams EncodeSlice(const CodedPicture& coded, const CodedSlice& slice,
                       const DecodeTables& tables, const LumaChromaPicture& picture) {
  const int mode = coded.header.DecodeMode;
  const BlockShape luma = SampleShape(mode, 0, Plane::kLuma),
                   chroma = SampleShape(mode, 0, Plane::kChroma);
  // This is 2 where chroma blocks are as high as luma blocks, and 1 where they are half as high.
  // Dividing the row by it below reads each chroma row that many times.
  const int chromaRepeat = 2 * chroma.height / luma.height;
  BlockEncoder lumaEncoder(mode, Plane::kLuma, tables.LumaFactors);
  // Cr starts as a copy of Cb but then follows its own DC. All three encoders are new for each
  // slice, so prediction starts again from 0 and no slice depends on another.
  BlockEncoder cbEncoder(mode, Plane::kChroma, tables.ChromaFactors), crEncoder = cbEncoder;

  SliceWriter writer(mode);
  for (int row = slice.firstMacroblockRow; row < slice.firstMacroblockRow + slice.macroblockRows;
       ++row) {
    for (int column = 0; column < coded.macroblocksPerRow; ++column) {
      for (const int block : {2 * column, 2 * column + 1}) {
        lumaEncoder.Encode(writer, [&](int y, int x) {
          // Moves the 12-bit luma codes to lie around zero; chroma is signed already.
          return picture.luma.At(row * luma.height + y, block * luma.width + x) - 2048;
        });
      }
      const auto encodeChroma = [&](BlockEncoder& encoder, const SamplePlane<int16_t>& plane) {
        encoder.Encode(writer, [&](int y, int x) {
          return plane.At((row * chroma.height + y) / chromaRepeat, column * chroma.width + x);
        });
      };
      encodeChroma(cbEncoder, picture.cb);
      encodeChroma(crEncoder, picture.cr);
    }
  }
  return writer.Finish();
}

}  // namespace

PictureHeader MakeHeader(int mode, int qualityIndex) {
  // Modes 0 and 1 give 0, mode 2 gives 1 and mode 3 gives 2. It goes in from bit 3 up, where
  // OutputSizesOf looks for it, and leaves the deblocking bits at 0.
  const int geometry = std::max(mode - 1, 0);
  PictureHeader header{};
  header.DecodeMode = static_cast<uint8_t>(mode);
  header.QualityIndex = static_cast<uint8_t>(qualityIndex);
  header.FormatBits = static_cast<uint16_t>(geometry << 3);
  header.LumaNoiseLevel = header.ChromaNoiseLevel = 400;
  header.LumaDcCap = header.ChromaDcCap = 16 * 32;
  std::ranges::fill(header.CustomLumaMatrix, 32);
  std::ranges::fill(header.CustomChromaMatrix, 32);
  return header;
}

CodedPicture EncodePicture(const KernelProvider& provider, const PictureHeader& header,
                           const LumaChromaPicture& picture, int macroblockRowsPerSlice) {
  const DecodeSettings settings{};
  DecodeTables tables;
  provider.PrepareDecodeTables(&tables, 0, &header, &settings, 0, 0);

  const BlockShape luma = SampleShape(header.DecodeMode, 0, Plane::kLuma);
  CodedPicture coded{header,
                     static_cast<uint16_t>(picture.luma.Width() / (2 * luma.width)),
                     static_cast<uint16_t>(picture.luma.Height() / luma.height),
                     {},
                     {}};
  // The number of rows per slice must be above 0 for the loop to advance. The last slice takes
  // what is left: 10 rows in slices of 4 give 4, 4 and 2.
  for (int row = 0; row < coded.macroblockRows; row += macroblockRowsPerSlice) {
    CodedSlice slice{
        row,
        static_cast<uint16_t>(std::min(macroblockRowsPerSlice, coded.macroblockRows - row)),
        {},
        {}};
    for (int i = 0; const auto& bytes : EncodeSlice(coded, slice, tables, picture)) {
      slice.offsets[i] = static_cast<uint32_t>(coded.bitstream.size());
      slice.sizes[i++] = static_cast<uint32_t>(bytes.size());
      coded.bitstream.insert(coded.bitstream.end(), bytes.begin(), bytes.end());
    }
    coded.slices.push_back(slice);
  }
  return coded;
}

SliceJob MakeSliceJob(const CodedPicture& coded, const CodedSlice& slice) {
  SliceJob job{};
  // The job points into `coded`, which must stay alive and in place for as long as the job is
  // used.
  job.Header = &coded.header;
  job.RandomState = {0x9E3779B97F4A7C15, slice.offsets[0]};
  std::ranges::copy(slice.offsets, job.SubstreamOffsets);
  std::ranges::copy(slice.sizes, job.SubstreamSizes);
  job.MacroblocksPerRow = job.EntriesPerRow = coded.macroblocksPerRow;
  job.MacroblockRows = slice.macroblockRows;
  return job;
}

void SetSampleOutputs(SliceJob& job, const CodedSlice& slice, int level,
                      LumaChromaPicture& picture) {
  const auto firstRow = [&](Plane plane) {
    // Block height depends on the level, so `picture` must have the size of the output at that
    // level, not that of the coded picture.
    return slice.firstMacroblockRow * SampleShape(job.Header->DecodeMode, level, plane).height;
  };
  job.LumaOut = &picture.luma.At(firstRow(Plane::kLuma), 0);
  job.Chroma1Out = &picture.cb.At(firstRow(Plane::kChroma), 0);
  job.Chroma2Out = &picture.cr.At(firstRow(Plane::kChroma), 0);
  job.LumaRowStride = static_cast<uint16_t>(picture.luma.Stride());
  job.ChromaRowStride = static_cast<uint16_t>(picture.cb.Stride());
}

}  // namespace zenthra::support
