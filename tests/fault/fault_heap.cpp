#include <cstddef>

#include "tests/fault/fault_plan.h"

// Linked with --wrap=malloc: only the program's own requests, the cell
// creations, come through here; the C library's reach malloc directly.

extern "C" void* __real_malloc(std::size_t size);
extern "C" void* __wrap_malloc(std::size_t size);

extern "C" void* __wrap_malloc(std::size_t size)
{
    if (fault_plan::fails_now(fault_plan::site::heap)) {
        return nullptr;
    }
    return __real_malloc(size);
}
