#include <unistd.h>

#include <cstddef>
#include <cstdlib>

#include "tests/fault/fault_plan.h"

// Replaces the C library's allocator for the whole process (glibc allows this,
// and so does musl's static library):
// once a fault has been injected, every request is refused and counted, and the
// count is told on standard error at exit, where a test comparing the report
// byte for byte will see it.

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);

namespace {

int refused_requests = 0;
bool told = false;

bool refuse()
{
    if (!fault_plan::injected() || told) {
        return false;
    }
    ++refused_requests;
    return true;
}

void tell_refusals()
{
    if (refused_requests != 0) {
        static const char complaint[] = "allocation guard: the failure road asked the heap for storage\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, complaint, sizeof complaint - 1);
    }
#if defined(KELBO12_COVERAGE)
    // The coverage runtime writes the counts after this, the program's last
    // step, with buffers from the heap: from here on the heap is its own.
    told = true;
#endif
}

[[maybe_unused]] const int registered = std::atexit(tell_refusals);

}  // namespace

extern "C" void* malloc(std::size_t size)
{
    return refuse() ? nullptr : __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    return refuse() ? nullptr : __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size)
{
    return refuse() ? nullptr : __libc_realloc(block, size);
}
