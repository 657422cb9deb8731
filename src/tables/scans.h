// The order in which a block's coefficients are coded, and the substreams that carry them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "tables/block_shapes.h"

namespace zenthra {

// For each scan position, the index of its coefficient. Entries past the block's size are unused.
using Scan = std::array<uint8_t, kMaxBlockSize>;

// Calls visit(u, v) for the cells of a square along its anti-diagonals, in alternating directions.
constexpr void VisitZigzag(int side, auto visit) {
  for (int sum = 0; sum <= 2 * (side - 1); ++sum) {
    for (int i = 0; i <= sum; ++i) {
      const int u = sum % 2 == 0 ? i : sum - i;
      if (u < side && sum - u < side) visit(u, sum - u);
    }
  }
}

// Finishes each of the corners that the resolution levels decode before it goes on to the next.
constexpr void VisitNestedZigzag(auto visit) {
  for (int inner = 0; const int side : {2, 4, 8, 12}) {
    VisitZigzag(side, [&](int u, int v) {
      if (std::max(u, v) >= inner) visit(u, v);
    });
    inner = side;
  }
}

constexpr Scan MakeScan(int mode, int level, Plane plane) {
  const BlockShape shape = CoefficientShape(mode, level, plane);
  const int codedHeight = CoefficientShape(mode, 0, plane).height;
  Scan scan{};
  int position = 0;
  const auto add = [&](int u, int v) {
    scan[position++] = static_cast<uint8_t>(shape.IndexOf(u, v));
  };

  // Chroma blocks are twice as wide as high: a cell of the square stands for two coefficients.
  const int perCell = plane == Plane::kChroma ? 2 : 1;
  const auto addCell = [&](int cell, int v) {
    for (int u = cell * perCell; u < (cell + 1) * perCell; ++u) {
      if (u < shape.width && v < std::min(shape.height, codedHeight)) add(u, v);
    }
  };
  mode == 0 ? VisitZigzag(shape.height, addCell) : VisitNestedZigzag(addCell);

  // Mode 3 at level 1 has more rows than were coded. They come last.
  for (int v = codedHeight; v < shape.height; ++v) {
    for (int u = 0; u < shape.width; ++u) add(u, v);
  }
  return scan;
}

// A `ChromaPairBlock` holds both chroma blocks of a mode-0 macroblock: for each horizontal
// frequency, the four coefficients of plane 1 and then those of plane 2.
inline constexpr BlockShape kChromaPairShape{8, 8};

// Runs through plane 1 of the pair and then through plane 2.
inline constexpr Scan kPairScan = [] {
  const BlockShape single = CoefficientShape(0, 0, Plane::kChroma);
  Scan scan = MakeScan(0, 0, Plane::kChroma);
  for (int position = 0; position < single.Size(); ++position) {
    const int u = scan[position] / single.height, v = scan[position] % single.height;
    scan[position] = static_cast<uint8_t>(kChromaPairShape.IndexOf(u, v));
    scan[position + single.Size()] = static_cast<uint8_t>(scan[position] + single.height);
  }
  return scan;
}();

inline constexpr int kSubstreams = 4;

// Modes 1 to 3: the code that follows scan position p lies in the first substream whose entry here
// is above p.
using SubstreamMap = std::array<int, kSubstreams>;

constexpr SubstreamMap MakeSubstreamMap(int mode, Plane plane) {
  const int size = CoefficientShape(mode, 0, plane).Size();
  if (plane == Plane::kLuma) return {3, 15, mode == 1 ? 31 : 63, size};
  return {1, 7, mode == 1 ? 15 : 31, size};
}

}  // namespace zenthra
