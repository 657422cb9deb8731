/*
 * Turns a picture header into the numbers that decoding multiplies by: dequantisation factors,
 * kept both as floats and in 16.16 fixed point, and noise amplitudes. A factor is a matrix entry
 * times a scale taken from the quality index, with the DC capped. The two builders write separate
 * parts of the caller's DecodeTables, so neither depends on the other having run.
 */
#include "decode/decode_tables.h"

#include <algorithm>
#include <cstring>

#include "decode/picture_header.h"
#include "tables/noise_layouts.h"
#include "tables/quant_matrices.h"

namespace zenthra {
namespace {

// Does not own its entries: a view of a custom matrix is valid only as long as the header.
struct MatrixView {
  BlockShape shape{};
  const int16_t* entries = nullptr;

  bool Covers(BlockShape block) const {
    return block.width <= shape.width && block.height <= shape.height;
  }
};

// Empty for the geometry that has no matrices.
MatrixView GetQuantMatrix(const PictureHeader& header, Plane plane) {
  if (header.DecodeMode == 0) {
    return {CoefficientShape(0, 0, plane),
            plane == Plane::kLuma ? header.CustomLumaMatrix : header.CustomChromaMatrix};
  }
  // Has to come before the lookup below, which would otherwise index past the built-in matrices.
  if (BlockGeometry(header) >= kBlockGeometries) return {};
  const QuantMatrix& matrix = kBuiltinQuantMatrices[BlockGeometry(header)][static_cast<int>(plane)]
                                                   [UsesWeightedMatrix(header, plane)];
  return {matrix.shape, matrix.entries.data()};
}

// Every factor is a whole number of 32nds, so both of its stored forms are exact.
constexpr int kFactorFractionBits = 5;

// Calls store(u, v, factor in 32nds) for every coefficient of the block.
void ForEachFactor(BlockShape block, MatrixView matrix, int scale, int dcCap, auto store) {
  for (int u = 0; u < block.width; ++u) {
    for (int v = 0; v < block.height; ++v) {
      // The matrix's own width is the step between rows, so a smaller block takes the
      // low-frequency corner of a larger matrix. With width 8, u = 2 and v = 1 read entry 10.
      const int factor = matrix.entries[v * matrix.shape.width + u] * scale;
      store(u, v, u == 0 && v == 0 ? std::min(factor, dcCap) : factor);
    }
  }
}

void SetFactor(float* floats, int32_t* fixed, int index, int factor) {
  // A factor of 48 is stored as 1.5 and as 48 << 11 = 98304, which is 1.5 * 65536.
  floats[index] = static_cast<float>(factor) / (1 << kFactorFractionBits);
  // Wrapping around loses nothing: dequantisation itself works modulo 2^32.
  fixed[index] = static_cast<int32_t>(static_cast<uint32_t>(factor) << (16 - kFactorFractionBits));
}

}  // namespace

void BuildDequantTables(DecodeTables& tables, int level, const PictureHeader& header) {
  // Clears the factors but not the noise amplitudes, so both early returns leave all factors zero.
  std::memset(&tables, 0, offsetof(DecodeTables, NoiseAmplitude));
  if (!IsDecodable(header, level)) return;

  const BlockShape luma = CoefficientShape(header.DecodeMode, level, Plane::kLuma);
  const BlockShape chroma = CoefficientShape(header.DecodeMode, level, Plane::kChroma);
  const MatrixView lumaMatrix = GetQuantMatrix(header, Plane::kLuma);
  const MatrixView chromaMatrix = GetQuantMatrix(header, Plane::kChroma);
  if (!lumaMatrix.Covers(luma) || !chromaMatrix.Covers(chroma)) return;

  const int lumaScale = header.QualityIndex + 4;
  ForEachFactor(luma, lumaMatrix, lumaScale, header.LumaDcCap, [&](int u, int v, int factor) {
    SetFactor(tables.LumaFactors, tables.LumaFactorsQ16, luma.IndexOf(u, v), factor);
  });

  // Half the luma scale, rounded up, but at least 4: a quality index of 5 gives 9 and 5, an index
  // of 0 gives 4 and 4.
  const int chromaScale = std::max((lumaScale + 1) / 2, 4);
  const BlockShape pair{chroma.width, 2 * chroma.height};
  ForEachFactor(chroma, chromaMatrix, chromaScale, header.ChromaDcCap,
                [&](int u, int v, int factor) {
                  for (const int copy : {0, 1}) {
                    SetFactor(tables.ChromaFactors, tables.ChromaFactorsQ16,
                              copy * chroma.Size() + chroma.IndexOf(u, v), factor);
                    // The same factors again for blocks decoded as a pair, where the second
                    // block's v starts at chroma.height.
                    SetFactor(tables.ChromaPairFactors, tables.ChromaPairFactorsQ16,
                              pair.IndexOf(u, copy * chroma.height + v), factor);
                  }
                });
}

void BuildNoiseAmplitudes(DecodeTables& tables, const PictureHeader& header,
                          const DecodeSettings& settings) {
  // Integer division rounds down: level 100 gives 33, and levels below 3 give 0.
  const int luma = settings.NoiseFillOn ? header.LumaNoiseLevel * 40 / 119 : 0;
  const int chroma = settings.NoiseFillOn ? header.ChromaNoiseLevel * 80 / 119 : 0;
  static_assert(std::size(kNoiseAmplitudeRows) == std::extent_v<decltype(tables.NoiseAmplitude)>);
  for (int row = 0; const std::string_view kinds : kNoiseAmplitudeRows) {
    std::ranges::transform(kinds, tables.NoiseAmplitude[row++], [&](char kind) {
      return static_cast<uint16_t>(kind == 'A' ? luma : kind == 'B' ? 2 * luma : chroma);
    });
  }
}

}  // namespace zenthra
