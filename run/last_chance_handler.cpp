#include "run/last_chance_handler.h"

// WASI has no signals at all, and its C library refuses <csignal> unless an
// emulation is linked in for it: there a broken pipe is refused like any device.
#if !defined(__wasi__)
#include <csignal>
#endif

#include <cstdio>
#include <cstdlib>

#include "run/shut_down.h"
#include "run/steps.h"

namespace run {

namespace {

// While the script runs, a reader that has gone away ends the run by SIGPIPE,
// as it would any other tool. Once a failure is on its way out, the status 1 must
// reach the caller: a broken pipe then only loses what was written to it.
void keep_broken_pipes_from_ending_the_run()
{
#if defined(SIGPIPE)  // Windows has no such signal either
    (void)std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace

std::string_view printed_name(failure_kind kind)
{
    switch (kind) {
    case failure_kind::constraint_error:
        return "CONSTRAINT_ERROR";
    case failure_kind::storage_error:
        return "STORAGE_ERROR";
    case failure_kind::device_error:
        return "QOR.IO_EXCEPTIONS.DEVICE_ERROR";
    case failure_kind::program_error:
        break;
    }
    return "PROGRAM_ERROR";
}

void to_stderr(std::string_view text)
{
    for (const char c : text) {
        // A refusing standard error leaves nowhere to say so; the status still tells.
        (void)std::fputc(static_cast<unsigned char>(c), stderr);
    }
}

void unhandled_terminate()
{
    std::exit(1);
}

void last_chance_handler(const exception_occurrence& failure)
{
    if constexpr (steps::reporting) {
        steps::enter();
    }
    keep_broken_pipes_from_ending_the_run();
    shut_down();
    to_stderr("\n");
    to_stderr("raised ");
    to_stderr(printed_name(failure.kind));
    if (!failure.message().empty()) {
        to_stderr(" : ");
        to_stderr(failure.message());
    }
    to_stderr("\n");
    unhandled_terminate();
}

}  // namespace run
