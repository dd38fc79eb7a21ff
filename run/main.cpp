#include <cstdint>

#include "console/writer.h"
#include "demo/kelbo12.h"
#include "run/shut_down.h"
#include "run/steps.h"

#if defined(KELBO12_FAULT_SEAM)
#include "run/heap.h"
#endif

namespace run {

namespace {

std::int32_t exit_status = 0;

void start_up()
{
    if constexpr (steps::reporting) {
        steps::enter();
    }
#if defined(KELBO12_FAULT_SEAM)
    fault_seam::program_starts();
#endif
    console::open_standard_files();
}

}  // namespace

}  // namespace run

// The command line and the environment are handed over by the platform and never read.
// The two-parameter form is the one standard C++ defines, and every platform's
// start-up calls it alike; WASI's calls main with two arguments only, and a
// module whose main takes three traps before its first write.
int main(int /*argument_count*/, char** /*arguments*/)
{
    run::start_up();
    if constexpr (steps::reporting) {
        steps::call("kelbo12");
    }
    kelbo12();
    if constexpr (steps::reporting) {
        steps::return_from("kelbo12");
    }
    run::shut_down();
    return run::exit_status;
}
