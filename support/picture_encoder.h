// Just enough of an encoder to have something to decode.
#pragma once

#include <vector>

#include "support/picture.h"
#include "zenthra/zenthra.h"

namespace zenthra::support {

struct CodedSlice {
  int firstMacroblockRow;
  uint16_t macroblockRows;
  uint32_t offsets[4];
  uint32_t sizes[4];
};

// What a host would get out of a file.
struct CodedPicture {
  PictureHeader header;
  uint16_t macroblocksPerRow;
  uint16_t macroblockRows;
  std::vector<CodedSlice> slices;
  std::vector<uint8_t> bitstream;
};

// Flat matrices that suit the mode, a little noise, fixed-weight deblocking.
PictureHeader MakeHeader(int mode, int qualityIndex);

// `picture` is a whole number of macroblocks. It has mosaic chroma; in mode 3, whose chroma blocks
// are as high as its luma blocks, each chroma row is coded twice.
CodedPicture EncodePicture(const KernelProvider& provider, const PictureHeader& header,
                           const LumaChromaPicture& picture, int macroblockRowsPerSlice);

// The job of one slice, without its outputs.
SliceJob MakeSliceJob(const CodedPicture& coded, const CodedSlice& slice);

// Points `job` at the place of `slice` in `picture`, for samples at `level`.
void SetSampleOutputs(SliceJob& job, const CodedSlice& slice, int level,
                      LumaChromaPicture& picture);

}  // namespace zenthra::support
