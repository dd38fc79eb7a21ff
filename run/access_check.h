#pragma once

#include "run/failure.h"

#if defined(KELBO12_FAULT_SEAM)
namespace fault_seam {
// Test builds only: lets a chosen check see a null reference.
void* reference_under_check(void* reference);
}  // namespace fault_seam
#endif

namespace run {

// Guards a read through a reference, naming the line of the read when the reference is null.
template <class T>
[[nodiscard]] T* access_check(T* reference, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
#if defined(KELBO12_FAULT_SEAM)
    reference = static_cast<T*>(fault_seam::reference_under_check(reference));
#endif
    if constexpr (steps::reporting) {
        steps::checked(reference, file, line);
    }
    if (reference == nullptr) [[unlikely]] {
        if constexpr (steps::reporting) {
            steps::raised(failure_kind::constraint_error, file, line);
        }
        raise_with_location_and_msg(failure_kind::constraint_error, source_base_name(file), line,
                                    "access check failed");
    }
    return reference;
}

}  // namespace run

namespace steps {

// In the page's module the script's references are steps::local: the check of one, found by
// argument-dependent lookup, checks the address that it holds, and is reported by its name and
// that address, as it was before the fault seam could replace it.
template <class T, name label>
[[nodiscard]] T* access_check(const local<T*, label>& reference, const char* file = __builtin_FILE(),
                              int line = __builtin_LINE())
{
    T* const held = reference;
    if constexpr (reporting) {
        checking(label.text, held);
    }
    return run::access_check(held, file, line);
}

}  // namespace steps
