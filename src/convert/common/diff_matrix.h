// A colour matrix applied to the differences from blue, so that grey stays exactly grey.
#pragma once

#include "convert/common/pixels.h"
#include "convert/common/stage_context.h"

namespace zenthra {

ZENTHRA_INLINE Rgb MatrixProduct(const DiffMatrix& m, const Rgb& p) {
  const F32x8 red = p[0] - p[2], green = p[1] - p[2];
  return EachChannel([&](int k) { return (red * m[k][0] + p[2]) + green * m[k][1]; });
}

ZENTHRA_INLINE void DiffMatrix3x2(Rgb& c, const DiffMatrix& m) { c = MatrixProduct(m, c); }

}  // namespace zenthra
