// The real provider, except that every slice loses its second half on the way to the decoder. It
// shows what the example does with a damaged file.
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>

#include "zenthra/zenthra.h"

namespace {

using namespace zenthra;

constexpr int kSlots = 12, kGetSliceDecoderSlot = 6;
KernelProvider* real;

bool DecodeHalf(SliceJob* job, const DecodeTables* tables, const uint8_t* bitstream) {
  job->SubstreamSizes[0] /= 2;
  return real->GetSliceDecoder(kDecodeSamples, 0, job->Header)(job, tables, bitstream);
}

SliceDecodeFn GetSliceDecoder(void*, uint8_t, int32_t, const PictureHeader*) { return DecodeHalf; }

}  // namespace

KernelProvider* GetZenthra() {
  static void* slots[kSlots];
  static void** object[2] = {slots};
  real = reinterpret_cast<decltype(&GetZenthra)>(
      dlsym(dlopen(ZENTHRA_LIBRARY, RTLD_NOW), "GetZenthra"))();
  std::copy_n(*reinterpret_cast<void***>(real), kSlots, slots);
  slots[kGetSliceDecoderSlot] = reinterpret_cast<void*>(GetSliceDecoder);
  return reinterpret_cast<KernelProvider*>(object);
}
