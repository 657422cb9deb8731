#pragma once

#include <array>
#include <cmath>
#include <numbers>

namespace zenthra::support {

// [frequency][sample]
using Basis = std::array<std::array<double, 12>, 12>;

// The orthonormal DCT of `size` points, straight from its definition.
inline Basis DctBasis(int size) {
  Basis basis{};
  for (int k = 0; k < size; ++k) {
    for (int x = 0; x < size; ++x) {
      basis[k][x] = std::sqrt((k == 0 ? 1.0 : 2.0) / size) *
                    std::cos((2 * x + 1) * k * std::numbers::pi / (2 * size));
    }
  }
  return basis;
}

}  // namespace zenthra::support
