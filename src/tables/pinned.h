#pragma once

#include <bit>
#include <cstdint>

namespace zenthra {

// Never defined: naming it is what stops the compilation.
void ConstantDoesNotHaveItsPinnedBits();

// `value`, which must have exactly these bits. For constants on whose last bit results depend.
consteval float Pinned(float value, uint32_t bits) {
  if (std::bit_cast<uint32_t>(value) != bits) ConstantDoesNotHaveItsPinnedBits();
  return value;
}

}  // namespace zenthra
