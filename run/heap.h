#pragma once

#include <cstddef>

namespace run {

// Storage from the platform's heap, never given back; raises storage_error when the heap has none.
[[nodiscard]] void* heap_allocate(std::size_t size);

}  // namespace run
