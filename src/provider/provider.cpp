/*
 * Offers the decoding and conversion kernels through one constant object. Its getters mostly
 * forward to the selection functions and return plain function pointers, which the caller then
 * runs without going through the object again. Dequantization and noise tables are instead filled
 * in directly, in storage that the caller supplies.
 */
#include "decode/block_edge_filter.h"
#include "decode/decode_tables.h"
#include "provider/selection.h"
#include "zenthra/zenthra.h"

namespace zenthra {
namespace {

class Avx2Provider final : public KernelProvider {
 public:
  // A constexpr object such as kProvider needs a destructor that can be evaluated at compile time.
  constexpr ~Avx2Provider() override {}

  // The first character is in the highest byte, giving 0x61767832.
  uint32_t GetSimdLevelTag() const override { return 'a' << 24 | 'v' << 16 | 'x' << 8 | '2'; }
  const char* GetSimdLevelName() const override { return "AVX2"; }
  SecondaryProviderInterface* GetSecondaryInterface() override { return this; }

  void PrepareDecodeTables(DecodeTables* tables, int32_t resolutionLevel,
                           const PictureHeader* header, const DecodeSettings* settings, float,
                           float) const override {
    // Header and settings are dereferenced unchecked, so neither may be null.
    BuildDequantTables(*tables, resolutionLevel, *header);
    BuildNoiseAmplitudes(*tables, *header, *settings);
  }

  SliceDecodeFn GetSliceDecoder(uint8_t flags, int32_t resolutionLevel,
                                const PictureHeader* header) const override {
    return SelectSliceDecoder(flags, resolutionLevel, *header);
  }

  PixelConvertFn GetPixelConverter(uint32_t blockColorSource, uint32_t fourcc, uint32_t altFrontEnd,
                                   const ConversionParams* params, uint32_t bottomUpRows,
                                   uint32_t use3DTable) const override {
    // Any nonzero flag counts as set, not just 1.
    return SelectPixelConverter(blockColorSource != 0, fourcc, altFrontEnd != 0, params,
                                bottomUpRows != 0, use3DTable != 0);
  }

  BlockEdgeFilterFn GetBlockEdgeFilter() const override { return BlockEdgeFilter; }

  void ReservedOperation1() const override {}
  void ReservedOperation2() const override {}
  void ReservedOperation3() const override {}
};

// A constant: no code runs for it when the library is loaded or unloaded.
constexpr Avx2Provider kProvider;

}  // namespace
}  // namespace zenthra

// Every call returns the same static object, which the caller must not delete.
zenthra::KernelProvider* GetZenthra() {
  // No operation writes to the object.
  return const_cast<zenthra::Avx2Provider*>(&zenthra::kProvider);
}
