/*
 * Wraps malloc so that callers can construct in the result without a null test of their own.
 */
#include "run/heap.h"

#include <cstdlib>

#include "run/failure.h"

namespace run {

void* heap_allocate(steps::at<std::size_t> size)
{
    void* const storage = std::malloc(size);
    if (storage == nullptr) {
        if constexpr (steps::reporting) {
            steps::raised(failure_kind::storage_error, size);
        }
        // Never returns, so storage is non-null below; unlike raise_here, the message carries no
        // file or line.
        raise_exception(failure_kind::storage_error, "heap exhausted");
    }
    if constexpr (steps::reporting) {
        steps::cell_taken(storage, size);
    }
    return storage;
}

}  // namespace run
