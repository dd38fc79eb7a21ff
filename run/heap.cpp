/*
 * Wraps malloc so that callers get storage or a raise, never null.
 */
#include "run/heap.h"

#include <cstdlib>

#include "run/failure.h"

namespace run {

void* heap_allocate(std::size_t size)
{
    void* const storage = std::malloc(size);
    // A size of zero may also give null here, and then raises too.
    if (storage == nullptr) {
        raise_exception(failure_kind::storage_error, "heap exhausted");
    }
    return storage;
}

}  // namespace run
