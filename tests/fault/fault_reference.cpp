/*
 * Hands the reference back unchanged, or null when the plan fails this check.
 */
#include "run/access_check.h"
#include "tests/fault/fault_plan.h"

namespace fault_seam {

void* reference_under_check(void* reference)
{
    return fault_plan::fails_now(fault_plan::site::null_check) ? nullptr : reference;
}

}  // namespace fault_seam
