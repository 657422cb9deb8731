// Zenthra: AVX2 kernels that decode slices of an intra-frame DCT codec and turn decoded pictures
// into RGB pixels.
//
// A host checks that the processor has AVX2 before it calls `GetZenthra`; loading the library, when
// the program starts or with dlopen, runs none of its kernels. The library keeps no state,
// allocates nothing, starts no thread and takes no lock: every record and buffer is the host's.
// Results are exact to the bit in the default floating-point environment (round to nearest,
// subnormals kept). The library never changes how arithmetic rounds or treats subnormals. A
// program linked with -ffast-math starts with subnormals flushed to zero, and a library linked
// with it can flush them in the thread that loads it; a new thread starts in the mode of the thread
// that creates it. A program then restores the default, as _mm_setcsr(0x1F80) does, in each thread
// that calls the library. No pointer argument may be null unless its comment says so.
#pragma once

#include <cstdint>

#include "zenthra/convert.h"
#include "zenthra/decode.h"

/// `constexpr` on the destructors where C++20 allows it, so that the provider is a constant.
#if __cpp_constexpr >= 201907L
#define ZENTHRA_CONSTEXPR_DESTRUCTOR constexpr
#else
#define ZENTHRA_CONSTEXPR_DESTRUCTOR
#endif

namespace zenthra {

/// The provider's second interface, 8 bytes into the object. Its operations do nothing; they hold
/// their slots (2 to 4, after the two destructor slots) for hosts that call them.
class SecondaryProviderInterface {
 public:
  ZENTHRA_CONSTEXPR_DESTRUCTOR virtual ~SecondaryProviderInterface() {}
  virtual void ReservedOperation1() const = 0;
  virtual void ReservedOperation2() const = 0;
  virtual void ReservedOperation3() const = 0;
};

/// The provider's main interface. The order of the operations is part of the binary interface:
/// slots 0 and 1 are the destructors. Every operation may be called from any thread at any time,
/// and what it hands out stays valid while the library is loaded.
class KernelProviderInterface {
 public:
  ZENTHRA_CONSTEXPR_DESTRUCTOR virtual ~KernelProviderInterface() {}

  /// Slot 2. The instruction set of this build as a FourCC: "avx2", 0x61767832.
  virtual std::uint32_t GetSimdLevelTag() const = 0;

  /// Slot 3. The instruction set of this build for display: "AVX2".
  virtual const char* GetSimdLevelName() const = 0;

  /// Slot 4. The same object through its second interface.
  virtual SecondaryProviderInterface* GetSecondaryInterface() = 0;

  /// Slot 5. Fills `tables` for one picture at one `resolutionLevel` (0 to 3).
  ///
  /// All factors are zero when the mode or the level is out of range, and for the headers whose
  /// `BlockGeometry` has no matrices for their blocks; some others get zeros in part:
  /// `PictureHeader::FormatBits` has the table. A DC cap of 0 makes that DC factor zero. The last
  /// two arguments have no effect. `tables`, `header` and `settings` may not be null.
  virtual void PrepareDecodeTables(DecodeTables* tables, std::int32_t resolutionLevel,
                                   const PictureHeader* header, const DecodeSettings* settings,
                                   float, float) const = 0;

  /// Slot 6. The slice decoder for a picture at `resolutionLevel` (0 to 3).
  ///
  /// `flags` picks the output: `kDecodeCoefficientPlanes` if that bit is set, else `kDecodeSamples`
  /// if that one is, else `kDecodePackedCoefficients`. Other bits are ignored.
  ///
  /// Returns null for a `DecodeMode` or a level out of range, and for samples of a picture with
  /// `BlockGeometry` 1 and `DeblockMode` 3. `header` may not be null.
  virtual SliceDecodeFn GetSliceDecoder(std::uint8_t flags, std::int32_t resolutionLevel,
                                        const PictureHeader* header) const = 0;

  /// Slot 7. The converter for one kind of picture, pixel format and set of stages. Any non-zero
  /// value turns an option on.
  ///
  /// - `blockColorSource`: a block-colour picture, not a luma-chroma one.
  /// - `fourcc`: a `PixelFormat`.
  /// - `altFrontEnd`: full-resolution, not mosaic, chroma (luma-chroma pictures); the weighted, not
  ///   the interpolating, front end (block-colour pictures).
  /// - `params`: its `SaturationCoefficient` and its three `...On` bytes pick the optional stages.
  ///   Select again after changing one of them.
  /// - `bottomUpRows`: store the rectangle's rows last to first.
  /// - `use3DTable`: add the 3D table as the last stage.
  ///
  /// Returns null for an unknown `fourcc` and for null `params`.
  virtual PixelConvertFn GetPixelConverter(std::uint32_t blockColorSource, std::uint32_t fourcc,
                                           std::uint32_t altFrontEnd,
                                           const ConversionParams* params,
                                           std::uint32_t bottomUpRows,
                                           std::uint32_t use3DTable) const = 0;

  /// Slot 8. The filter that a host may run over decoded planes.
  virtual BlockEdgeFilterFn GetBlockEdgeFilter() const = 0;
};

/// The one object that the library hands out. Never delete it. It has no run-time type information,
/// so `dynamic_cast`, `typeid` and `-fsanitize=vptr` do not work on it: a host built with
/// `-fsanitize=undefined`, which includes that check, adds `-fno-sanitize=vptr`.
class KernelProvider : public KernelProviderInterface, public SecondaryProviderInterface {
 public:
  ZENTHRA_CONSTEXPR_DESTRUCTOR ~KernelProvider() override {}

  /// Slots 9 to 11 of the main interface.
  void ReservedOperation1() const override = 0;
  void ReservedOperation2() const override = 0;
  void ReservedOperation3() const override = 0;
};
static_assert(sizeof(KernelProvider) == 16);

}  // namespace zenthra

/// The library's only export. Every call returns the same provider.
extern "C" [[gnu::visibility("default")]] zenthra::KernelProvider* GetZenthra();
