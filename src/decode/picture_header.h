// The fields that a picture header packs into bits, and the ranges of its values.
#pragma once

#include "tables/block_shapes.h"
#include "zenthra/decode.h"

namespace zenthra {

constexpr int DeblockMode(const PictureHeader& header) { return header.FormatBits >> 1 & 3; }
constexpr int BlockGeometry(const PictureHeader& header) { return header.FormatBits >> 3 & 3; }

constexpr bool UsesWeightedMatrix(const PictureHeader& header, Plane plane) {
  return (header.MatrixFlags >> (plane == Plane::kLuma ? 1 : 5) & 1) != 0;
}

constexpr bool IsDecodable(const PictureHeader& header, int level) {
  return header.DecodeMode < kDecodeModes && level >= 0 && level < kResolutionLevels;
}

}  // namespace zenthra
