// What a host does with the library, step by step. decode_to_png.cpp runs these on a test card.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "support/picture.h"
#include "support/picture_encoder.h"
#include "zenthra/zenthra.h"

namespace zenthra::example {

using Rgba = std::array<uint8_t, 4>;

// Of the decoding and of the conversion.
inline constexpr int kThreads = 4;

// Step 1. Loads the library at `path` and returns its provider. Throws if the processor has no
// AVX2 or the library cannot be loaded.
const KernelProvider& LoadProvider(const char* path);

// Step 2. The part of a slice's job that comes from the file: where its bits are, its size, and
// the seed of its noise.
SliceJob StreamJobOf(const support::CodedPicture& coded, int slice);

// Step 3. Decodes a picture of decode mode 0 at full size, its slices on several threads. Throws
// if a slice is damaged.
support::LumaChromaPicture Decode(const KernelProvider& provider,
                                  const support::CodedPicture& coded);

// Step 4. Fills the margins that the mosaic converter reads.
void FillMargins(support::LumaChromaPicture& picture);

// Step 5. The settings for a picture that holds the square root of linear light, to sRGB.
std::unique_ptr<ConversionParams> MakeParams();

// Step 6. Converts the whole picture to "rgba", its bands on several threads.
std::vector<Rgba> Convert(const KernelProvider& provider, const ConversionParams& params,
                          const support::LumaChromaPicture& picture);

}  // namespace zenthra::example
