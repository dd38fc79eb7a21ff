#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/process/expected.h"
#include "tests/process/process_runner.h"
#include "tests/process/source_lines.h"

// Refusals that the operating system makes on its own, met by the production program.

namespace {

const std::string device_error = "QOR.IO_EXCEPTIONS.DEVICE_ERROR";
const std::string program_error = "PROGRAM_ERROR";

void expect_refused_at_once(const process::outcome& run)
{
    ASSERT_GT(source_lines::put_text_refusal(), 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, expected::with_line_ends(expected::report(
                           device_error, source_lines::writer_at(source_lines::put_text_refusal()))));
    EXPECT_EQ(run.exit_status, 1);
}

TEST(os_refusal, full_device_on_standard_output_reports_a_device_error)
{
    process::setup s;
    s.standard_output = process::output::full_device;
    expect_refused_at_once(process::run(expected::program(), s));
}

TEST(os_refusal, closed_standard_output_reports_a_device_error)
{
    process::setup s;
    s.standard_output = process::output::closed;
    expect_refused_at_once(process::run(expected::program(), s));
}

TEST(os_refusal, pipe_without_reader_reports_a_device_error_when_the_signal_is_ignored)
{
    process::setup s;
    s.standard_output = process::output::reader_gone;
    s.ignore_broken_pipe_signal = true;
    expect_refused_at_once(process::run(expected::program(), s));
}

TEST(os_refusal, pipe_without_reader_ends_by_the_signal_like_other_tools)
{
    process::setup s;
    s.standard_output = process::output::reader_gone;
    const process::outcome run = process::run(expected::program(), s);
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_FALSE(run.exit_status.has_value());
    EXPECT_EQ(run.err, "");
}

TEST(os_refusal, refusing_standard_error_too_still_ends_with_status_1)
{
    process::setup s;
    s.standard_output = process::output::full_device;
    s.standard_error = process::error_output::full_device;
    const process::outcome run = process::run(expected::program(), s);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_FALSE(run.signal.has_value());
}

struct size_limit_case {
    std::string name;
    unsigned long limit;
    std::string printed_name;  // empty: the run completes
    long (*refusal_line)();
};

class file_size_limit : public testing::TestWithParam<size_limit_case> {};

// The output keeps exactly the bytes before the cut. A cut at the start of a
// line leaves shutdown nothing to end, so the refused write is reported; a cut
// inside a line makes shutdown's own line end fail, which is reported instead.
TEST_P(file_size_limit, keeps_what_came_before_the_cut_and_reports_the_right_failure)
{
    const size_limit_case& c = GetParam();
    process::setup s;
    s.output_file_size_limit = c.limit;
    const process::outcome run = process::run(expected::program(), s);

    const std::string transcript = expected::transcript();
    EXPECT_EQ(run.out, transcript.substr(0, c.limit));
    if (c.printed_name.empty()) {
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_status, 0);
        return;
    }
    const long line = c.refusal_line();
    ASSERT_GT(line, 0);
    EXPECT_EQ(run.err, expected::report(c.printed_name, source_lines::writer_at(line)));
    EXPECT_EQ(run.exit_status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    os_refusal, file_size_limit,
    testing::Values(
        size_limit_case{"nothing_allowed", 0, device_error, source_lines::put_text_refusal},
        size_limit_case{"after_line_1_before_a_put", 140, device_error, source_lines::put_text_refusal},
        size_limit_case{"after_line_2_before_a_put_line", 179, device_error, source_lines::put_line_refusal},
        size_limit_case{"between_two_texts_of_line_1", 48, program_error, source_lines::new_line_refusal},
        size_limit_case{"inside_a_text", 68, program_error, source_lines::new_line_refusal},
        size_limit_case{"inside_a_field", 170, program_error, source_lines::new_line_refusal},
        size_limit_case{"before_the_last_line_end", 497, program_error, source_lines::new_line_refusal},
        size_limit_case{"exactly_enough", 498, "", nullptr}),
    [](const testing::TestParamInfo<size_limit_case>& p) { return p.param.name; });

}  // namespace
