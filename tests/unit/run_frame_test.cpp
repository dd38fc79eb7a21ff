#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(SIGPIPE)
#include <unistd.h>
#endif

#include "console/writer.h"
#include "run/failure.h"
#include "run/last_chance_handler.h"
#include "run/shut_down.h"
#include "tests/support/recording_stream.h"
#include "tests/support/writer_line.h"

// shut_down runs once per process, so each case runs in a child process of its own.

namespace {

using testing::Eq;

void ready_writer()
{
    recording_stream::clear();
    console::open_standard_files();
    recording_stream::calls().clear();
}

// Ends the child with a status that says whether it saw what it should.
[[noreturn]] void exit_if(bool seen)
{
    std::_Exit(seen ? 0 : 3);
}

TEST(shut_down, ends_a_begun_line_once_and_a_second_call_does_nothing)
{
    EXPECT_EXIT(
        {
            ready_writer();
            console::put("begun");
            run::shut_down();
            const std::string after_first = recording_stream::taken(stdout);
            run::shut_down();
            exit_if(after_first == "begun\n" && recording_stream::taken(stdout) == after_first &&
                    console::open_files == nullptr && console::current_out == nullptr);
        },
        testing::ExitedWithCode(0), Eq(""));
}

TEST(shut_down, after_a_complete_line_writes_nothing)
{
    EXPECT_EXIT(
        {
            ready_writer();
            console::put_line("done");
            run::shut_down();
            exit_if(recording_stream::calls().size() == 1);
        },
        testing::ExitedWithCode(0), Eq(""));
}

TEST(shut_down, a_refused_line_end_is_reported_as_program_error_with_the_device_message)
{
    EXPECT_EXIT(
        {
            ready_writer();
            console::put("begun");
            recording_stream::refuse_from(1, true);
            run::shut_down();
        },
        testing::ExitedWithCode(1), names_a_writer_line("\nraised PROGRAM_ERROR : ", "\n"));
}

TEST(shut_down, gives_failures_back_to_the_last_chance_handler)
{
    EXPECT_EXIT(
        {
            ready_writer();
            console::put("begun");
            run::shut_down();
            exit_if(run::set_failure_handler(nullptr) == &run::last_chance_handler);
        },
        testing::ExitedWithCode(0), Eq(""));
}

struct report_case {
    const char* name;
    run::failure_kind kind;
    const char* message;
    const char* report;
};

class last_chance_report : public testing::TestWithParam<report_case> {};

TEST_P(last_chance_report, is_one_line_after_an_empty_one_and_status_1)
{
    const report_case& c = GetParam();
    EXPECT_EXIT(
        {
            ready_writer();
            run::raise_exception(c.kind, c.message);
        },
        testing::ExitedWithCode(1), Eq(std::string(c.report)));
}

// Only a failure of shutdown's own line end becomes PROGRAM_ERROR; one raised after it keeps its kind.
TEST_P(last_chance_report, is_the_same_for_a_failure_raised_after_shut_down)
{
    const report_case& c = GetParam();
    EXPECT_EXIT(
        {
            ready_writer();
            run::shut_down();
            run::raise_exception(c.kind, c.message);
        },
        testing::ExitedWithCode(1), Eq(std::string(c.report)));
}

INSTANTIATE_TEST_SUITE_P(kinds, last_chance_report,
                         testing::Values(report_case{"constraint_error", run::failure_kind::constraint_error,
                                                     "kelbo12:96 access check failed",
                                                     "\nraised CONSTRAINT_ERROR : kelbo12:96 access check failed\n"},
                                         report_case{"storage_error", run::failure_kind::storage_error,
                                                     "heap exhausted", "\nraised STORAGE_ERROR : heap exhausted\n"},
                                         report_case{"device_error", run::failure_kind::device_error, "writer:12",
                                                     "\nraised QOR.IO_EXCEPTIONS.DEVICE_ERROR : writer:12\n"},
                                         report_case{"program_error_without_message", run::failure_kind::program_error,
                                                     "", "\nraised PROGRAM_ERROR\n"},
                                         report_case{"storage_error_without_message", run::failure_kind::storage_error,
                                                     "", "\nraised STORAGE_ERROR\n"},
                                         // A record that holds none of the four kinds is the program's fault.
                                         report_case{"kind_outside_the_four", static_cast<run::failure_kind>(4),
                                                     "writer:12", "\nraised PROGRAM_ERROR : writer:12\n"}),
                         [](const testing::TestParamInfo<report_case>& p) { return std::string(p.param.name); });

TEST(last_chance_handler, shuts_down_before_reporting)
{
    EXPECT_EXIT(
        {
            ready_writer();
            console::put("half a line");
            // A check that was never registered would pass by never running.
            const int registered = std::atexit([] {
                // Runs inside exit, after the report: the shutdown line end must already be there.
                if (recording_stream::taken(stdout) != "half a line\n") {
                    std::_Exit(4);
                }
            });
            if (registered != 0) {
                std::_Exit(6);
            }
            run::raise_exception(run::failure_kind::storage_error, "heap exhausted");
        },
        testing::ExitedWithCode(1), Eq("\nraised STORAGE_ERROR : heap exhausted\n"));
}

// Once a failure is on its way out, a reader that has gone away may cost the
// shutdown line end and the report, but not the status. Windows has no SIGPIPE:
// a pipe without a reader refuses there like any device, so the case is built
// where the signal exists.
#if defined(SIGPIPE)
TEST(last_chance_handler, loses_what_pipes_without_readers_refuse_and_still_ends_with_status_1)
{
    EXPECT_EXIT(
        {
            int ends[2];
            if (pipe(ends) != 0) {
                std::_Exit(5);
            }
            close(ends[0]);
            dup2(ends[1], STDOUT_FILENO);
            dup2(ends[1], STDERR_FILENO);
            if (std::signal(SIGPIPE, SIG_DFL) == SIG_ERR) {
                std::_Exit(5);
            }
            ready_writer();
            console::put("begun");
            // Unbuffered, as the writer's own platform streams leave it, so the line end meets the pipe at once.
            if (std::setvbuf(stdout, nullptr, _IONBF, 0) != 0) {
                std::_Exit(5);
            }
            recording_stream::pass_to_platform(true);
            const int registered = std::atexit([] {
                // The shutdown line end was refused, so the report is of the program_error it caused.
                const bool line_end_lost = recording_stream::taken(stdout) == "begun" &&
                                           run::failure_in_flight().kind == run::failure_kind::program_error;
                if (!line_end_lost) {
                    std::_Exit(4);
                }
            });
            if (registered != 0) {
                std::_Exit(6);
            }
            run::raise_exception(run::failure_kind::storage_error, "heap exhausted");
        },
        testing::ExitedWithCode(1), Eq(""));
}
#endif

}  // namespace
