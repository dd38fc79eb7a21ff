#include "tests/support/coverage_counts.h"

#if defined(KELBO12_COVERAGE)
#include <csignal>

// gcc's coverage runtime: writes the counts so far.
extern "C" void __gcov_dump();  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
#endif

namespace coverage_counts {

void kept_if_aborted()
{
#if defined(KELBO12_COVERAGE)
    // abort goes on to end the process by the signal once the handler is back.
    (void)std::signal(SIGABRT, [](int /*signal*/) { __gcov_dump(); });
#endif
}

}  // namespace coverage_counts
