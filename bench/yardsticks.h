// Other jobs of about the same size as ours, on the same picture.
#pragma once

#include "bench/workloads.h"

namespace zenthra::bench {

// libjpeg-turbo: a 4:2:0 JPEG of about `bytes` bytes to raw planes.
Workload JpegDecoding(size_t bytes);

// zimg: 12-bit YUV to 16-bit planar RGB, with a change of transfer curve and primaries.
Workload ZimgConverting(support::ChromaLayout layout);

// The least that any converter must do: load three planes, gather three curve entries, and store
// four bytes a pixel.
Workload ConversionFloor();

}  // namespace zenthra::bench
