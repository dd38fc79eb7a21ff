#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "tests/process/expected.h"
#include "tests/process/process_runner.h"
#include "tests/support/source_lines.h"

// Refusals that the operating system makes on its own, met by the production program.

namespace {

const std::string device_error = "QOR.IO_EXCEPTIONS.DEVICE_ERROR";
const std::string program_error = "PROGRAM_ERROR";

void expect_refused_at_once(const process::outcome& run)
{
    ASSERT_GT(source_lines::put_text_refusal(), 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, expected::with_line_ends(
                           expected::report(device_error, source_lines::writer_at(source_lines::put_text_refusal()))));
    EXPECT_EQ(run.exit_status, 1);
}

TEST(os_refusal, full_device_on_standard_output_reports_a_device_error)
{
    process::setup s;
    s.standard_output = process::output::full_device;
    expect_refused_at_once(process::run(expected::program(), s));
}

// A runtime that opens the null device on a closed standard stream before the
// program starts (Node's node:wasi does) leaves the program nothing to refuse.
TEST(os_refusal, closed_standard_output_reports_a_device_error_or_meets_the_runtimes_null_device)
{
    process::setup s;
    s.standard_output = process::output::closed;
    const process::outcome run = process::run(expected::program(), s);
    if (!expected::closed_stream_becomes_null_device()) {
        expect_refused_at_once(run);
        return;
    }
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_FALSE(run.signal.has_value());
}

// The system refuses these writes with EPERM, an error number below EINTR,
// which the writer must report rather than retry.
TEST(os_refusal, write_sealed_standard_output_reports_a_device_error)
{
    process::setup s;
    s.standard_output = process::output::write_sealed;
    expect_refused_at_once(process::run(expected::program(), s));
}

TEST(os_refusal, pipe_without_reader_reports_a_device_error_when_the_signal_is_ignored)
{
    process::setup s;
    s.standard_output = process::output::reader_gone;
    s.ignore_broken_pipe_signal = true;
    expect_refused_at_once(process::run(expected::program(), s));
}

// Where the platform has no signals (WASI under Node), the write is refused
// like any device's. A runtime that leaves SIGPIPE at its default (WasmEdge)
// is ended by it as a native program is.
TEST(os_refusal, pipe_without_reader_ends_by_the_signal_like_other_tools_or_is_a_device_error_without_signals)
{
    process::setup s;
    s.standard_output = process::output::reader_gone;
    const process::outcome run = process::run(expected::program(), s);
    if (expected::signals() == expected::signal_handling::none) {
        expect_refused_at_once(run);
        return;
    }
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_FALSE(run.exit_status.has_value());
    EXPECT_EQ(run.err, "");
}

struct refused_report_case {
    std::string name;
    process::error_output standard_error;
};

class refused_report : public testing::TestWithParam<refused_report_case> {};

// Standard output refuses the first text, and standard error the report; the
// broken pipe's SIGPIPE is left at its default, which must not end the run now.
// Only a runtime that leaves it at its default (WasmEdge) is still ended by it:
// the module has no signals to ignore it with.
TEST_P(refused_report, still_ends_with_status_1_or_by_the_runtimes_sigpipe)
{
    // Nothing of this run can be seen but its status, which a launcher that
    // cannot start the program might give too: the program first shows it runs.
    ASSERT_EQ(process::run(expected::program(), {}).exit_status, 0);
    process::setup s;
    s.standard_output = process::output::full_device;
    s.standard_error = GetParam().standard_error;
    const process::outcome run = process::run(expected::program(), s);
    if (GetParam().standard_error == process::error_output::reader_gone &&
        expected::signals() == expected::signal_handling::runtime_default) {
        EXPECT_EQ(run.signal, SIGPIPE);
        EXPECT_FALSE(run.exit_status.has_value());
        return;
    }
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_FALSE(run.signal.has_value()) << "ended by signal " << run.signal.value_or(0);
}

INSTANTIATE_TEST_SUITE_P(os_refusal, refused_report,
                         testing::Values(refused_report_case{"full_device", process::error_output::full_device},
                                         refused_report_case{"pipe_without_reader",
                                                             process::error_output::reader_gone}),
                         [](const testing::TestParamInfo<refused_report_case>& p) { return p.param.name; });

struct size_limit_case {
    std::string name;
    std::size_t cut;            // a position in the transcript as the writer hands it over
    bool after_the_13 = false;  // the device takes the 13 of the line end at the cut, not its 10
    std::string printed_name;   // empty: the run completes
    long (*refusal_line)() = nullptr;
};

// The device's byte count for a cut: on a platform that writes 13 10, every
// line end before the cut takes two bytes there.
std::size_t device_bytes(const std::string& transcript, const size_limit_case& c)
{
    const auto line_ends = static_cast<std::size_t>(
        std::count(transcript.begin(), transcript.begin() + static_cast<std::ptrdiff_t>(c.cut), '\n'));
    return c.cut + (expected::crlf() ? line_ends + (c.after_the_13 ? 1 : 0) : 0);
}

class file_size_limit : public testing::TestWithParam<size_limit_case> {};

// The output keeps exactly the bytes before the cut. Where the column before
// the refused write is 1, shutdown has no line to end, so the refused write is
// reported; where a line has begun, shutdown's own line end fails too, and
// that is reported instead.
TEST_P(file_size_limit, keeps_what_came_before_the_cut_and_reports_the_right_failure)
{
    const size_limit_case& c = GetParam();
    const std::string transcript = expected::transcript();
    ASSERT_TRUE(!c.after_the_13 || transcript.at(c.cut) == '\n');
    process::setup s;
    s.output_file_size_limit = device_bytes(transcript, c);
    const process::outcome run = process::run(expected::program(), s);

    const std::string kept_13 = c.after_the_13 && expected::crlf() ? "\r" : "";
    EXPECT_EQ(run.out, expected::with_line_ends(transcript.substr(0, c.cut)) + kept_13);
    if (c.printed_name.empty()) {
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_status, 0);
        return;
    }
    const long line = c.refusal_line();
    ASSERT_GT(line, 0);
    EXPECT_EQ(run.err, expected::with_line_ends(expected::report(c.printed_name, source_lines::writer_at(line))));
    EXPECT_EQ(run.exit_status, 1);
}

// A cut inside a line end lets the 13 through and refuses the 10, where line
// ends are 13 10; where they are the single 10, the same cut falls right before
// the line end, inside the same write, which is refused all the same. Line 1
// ends with new_line after three texts, line 3 is one put_line at the start of
// a line, and line 11 ends with a put_line after three fields.
INSTANTIATE_TEST_SUITE_P(
    os_refusal, file_size_limit,
    testing::Values(
        size_limit_case{"nothing_allowed", 0, false, device_error, source_lines::put_text_refusal},
        size_limit_case{"after_line_1_before_a_put", 140, false, device_error, source_lines::put_text_refusal},
        size_limit_case{"after_line_2_before_a_put_line", 179, false, device_error, source_lines::put_line_refusal},
        size_limit_case{"between_two_texts_of_line_1", 48, false, program_error, source_lines::new_line_refusal},
        size_limit_case{"inside_a_text", 68, false, program_error, source_lines::new_line_refusal},
        size_limit_case{"inside_a_field", 170, false, program_error, source_lines::new_line_refusal},
        size_limit_case{"inside_the_line_end_of_line_3", 201, true, device_error, source_lines::put_line_refusal},
        size_limit_case{"inside_the_line_end_of_line_1", 139, true, program_error, source_lines::new_line_refusal},
        size_limit_case{"before_the_last_line_end", 497, false, program_error, source_lines::new_line_refusal},
        size_limit_case{"inside_the_last_line_end", 497, true, program_error, source_lines::new_line_refusal},
        size_limit_case{"exactly_enough", 498, false, "", nullptr}),
    [](const testing::TestParamInfo<size_limit_case>& p) { return p.param.name; });

}  // namespace
