#include "run/shut_down.h"

#include "console/writer.h"
#include "run/failure.h"
#include "run/steps.h"

namespace run {

namespace {

bool shut_down_done = false;
failure_handler handler_outside_shut_down = nullptr;

// A file that cannot be closed is the program's fault to report, not the device's;
// the device's message still says where it happened.
[[noreturn]] void finalize_failed(const exception_occurrence& failure)
{
    set_failure_handler(handler_outside_shut_down);
    if constexpr (steps::reporting) {
        steps::raised(failure_kind::program_error);
    }
    raise_exception(failure_kind::program_error, failure.message());
}

}  // namespace

void shut_down()
{
    if constexpr (steps::reporting) {
        steps::enter();
    }
    if (shut_down_done) {
        return;
    }
    shut_down_done = true;
    handler_outside_shut_down = set_failure_handler(&finalize_failed);
    if constexpr (steps::reporting) {
        steps::enter("finalize");
    }
    console::finalize();
    set_failure_handler(handler_outside_shut_down);
}

}  // namespace run
