// The compile-time description of what a decoder reads for each macroblock.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tables/scans.h"

namespace zenthra {

// Which AC coefficients a block decoder stores. It reads and drops the others.
enum class Keep {
  kAll,
  kNone,
  kOddHorizontal,  // u = 1, 3, 5, 7 at v = 0: all that two samples side by side depend on
};

struct BlockSyntax {
  BlockShape shape;
  Scan scan;
  Keep keep;
  // Mode 0: a run that passes the last position goes on at the first. Otherwise it ends the block.
  bool wraps;
  // Codes come from slot s while the position is below bandEnds[s], and stop after the last band.
  SubstreamMap bandEnds;
  int slots;
};

struct MacroblockFormat {
  int mode;
  int level;
  bool chromaPair = false;  // the two chroma blocks share a `ChromaPairBlock`

  // At the levels that are deblocked, the per-macroblock field is stored for the filter.
  constexpr bool Deblocked() const { return level <= (mode >= 2 ? 1 : 0); }

  constexpr bool IsPaired(Plane plane) const { return chromaPair && plane == Plane::kChroma; }

  // Of the array into which a block is decoded.
  constexpr BlockShape Shape(Plane plane) const {
    return IsPaired(plane) ? kChromaPairShape : CoefficientShape(mode, level, plane);
  }

  constexpr BlockSyntax Syntax(Plane plane) const {
    BlockSyntax syntax{.shape = Shape(plane),
                       .scan = IsPaired(plane) ? kPairScan : MakeScan(mode, level, plane),
                       .keep = Keep::kAll,
                       .wraps = mode == 0,
                       .bandEnds = {},
                       .slots = 1};
    if (mode == 0) {
      if (level == 3) syntax.keep = plane == Plane::kLuma ? Keep::kNone : Keep::kOddHorizontal;
    } else {
      syntax.bandEnds = MakeSubstreamMap(mode, plane);
      if (syntax.shape.Size() == 1) {
        // Only the DC is wanted, but slot 0 must be read to its end to stay in step.
        syntax.keep = Keep::kNone;
      } else {
        // Modes 2 and 3 stop at the last position of a reduced block. Otherwise one more code
        // follows it, whatever that code is.
        const int end = syntax.shape.Size() - (mode >= 2 && level > 0 ? 1 : 0);
        while (syntax.bandEnds[syntax.slots - 1] < end) ++syntax.slots;
        syntax.bandEnds[syntax.slots - 1] = end;
      }
    }
    return syntax;
  }
};

// Where the coefficients of a macroblock's two blocks of one kind go.
struct BlockPair {
  int16_t* first;
  int16_t* second;
};

struct MacroblockBlocks {
  BlockPair luma;
  BlockPair chroma;
};

}  // namespace zenthra
