#include <cstddef>

#include "run/heap.h"
#include "tests/fault/fault_plan.h"

#if defined(_WIN32)
#include <windows.h>
#endif

// Linked with --wrap=malloc: only the program's own requests, the cell
// creations, come through here; the C library's reach malloc directly.

extern "C" void* __wrap_malloc(std::size_t size);

namespace {

#if defined(_WIN32)
// The C library's malloc is msvcrt.dll's. lld's --wrap rewrites the import's
// address slot too (__imp_malloc), so the thunk that __real_malloc names would
// lead back here, where GNU ld's leads to the DLL: the DLL is asked for its own.
void* real_malloc(std::size_t size)
{
    using allocate = void* (*)(std::size_t);
    const FARPROC found = GetProcAddress(GetModuleHandleA("msvcrt.dll"), "malloc");
    // A function's address taken from the DLL's table, as the import would take it.
    const auto msvcrt_malloc =
        reinterpret_cast<allocate>(reinterpret_cast<void (*)()>(found));  // NOLINT(*-reinterpret-cast)
    return msvcrt_malloc != nullptr ? msvcrt_malloc(size) : nullptr;
}
#else
extern "C" void* __real_malloc(std::size_t size);

void* real_malloc(std::size_t size)
{
    return __real_malloc(size);
}
#endif

}  // namespace

namespace fault_seam {

// Called by start_up: the builds that write through the platform's own streams have no stream seam to call it.
void program_starts()
{
    fault_plan::program_starts();
}

}  // namespace fault_seam

extern "C" void* __wrap_malloc(std::size_t size)
{
    if (fault_plan::fails_now(fault_plan::site::heap)) {
        return nullptr;
    }
    return real_malloc(size);
}
