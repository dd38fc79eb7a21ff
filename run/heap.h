#pragma once

#include <cstddef>

#include "run/steps.h"

#if defined(KELBO12_FAULT_SEAM)
namespace fault_seam {
// Test builds only: the heap requests before the program's start-up, the C
// run-time's own, are neither counted nor refused.
void program_starts();
}  // namespace fault_seam
#endif

namespace run {

// Storage from the platform's heap, never given back; raises storage_error when the heap has none.
[[nodiscard]] void* heap_allocate(steps::at<std::size_t> size);

}  // namespace run
