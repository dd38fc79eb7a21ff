#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/process/expected.h"
#include "tests/process/process_runner.h"
#include "tests/support/source_lines.h"

namespace {

void expect_normal_run(const process::outcome& run)
{
    EXPECT_EQ(run.out, expected::with_line_ends(expected::transcript()));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_FALSE(run.signal.has_value());
}

TEST(transcript, a_plain_run_writes_it_byte_for_byte_and_exits_0)
{
    expect_normal_run(process::run(expected::program(), {}));
}

struct setup_case {
    std::string name;
    process::setup setup;
};

class changes_nothing : public testing::TestWithParam<setup_case> {};

TEST_P(changes_nothing, for_the_transcript_or_the_status)
{
    expect_normal_run(process::run(expected::program(), GetParam().setup));
}

process::setup with_arguments(std::vector<std::string> arguments)
{
    process::setup s;
    s.arguments = std::move(arguments);
    return s;
}

process::setup with_environment(std::vector<std::string> environment)
{
    process::setup s;
    s.environment = std::move(environment);
    return s;
}

process::setup with_closed_input()
{
    process::setup s;
    s.standard_input = process::input::closed;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    transcript, changes_nothing,
    testing::Values(setup_case{"one_option", with_arguments({"--help"})},
                    setup_case{"options_and_words", with_arguments({"-v", "--width=3", "list", "-"})},
                    setup_case{"empty_and_odd_bytes", with_arguments({"", "\x01\x7f\xff", "caf\xc3\xa9", "a b\nc"})},
                    setup_case{"many_arguments", with_arguments(std::vector<std::string>(1000, "x"))},
                    setup_case{"closed_standard_input", with_closed_input()},
                    setup_case{"empty_environment", with_environment({})},
                    setup_case{"odd_environment",
                               with_environment({"KELBO12=1", "NO_EQUALS_SIGN", "=", "LANG=xx_XX.bogus",
                                                 "\xff\xfe=\x01", "LONG=" + std::string(100000, 'z')})}),
    [](const testing::TestParamInfo<setup_case>& p) { return p.param.name; });

// One write as strace saw it: the descriptor, the byte count asked for and the result.
struct traced_write {
    int descriptor;
    std::size_t size;
    long result;
    bool operator==(const traced_write&) const = default;
};

void PrintTo(const traced_write& w, std::ostream* os)
{
    *os << "(" << w.descriptor << ", " << w.size << ", " << w.result << ")";
}

std::vector<traced_write> traced_writes(const std::string& trace)
{
    std::vector<traced_write> writes;
    std::ifstream file(trace);
    // A descriptor may come with its file's name, <...>, as strace -y gives it.
    const std::regex call(R"(^(write|writev|pwrite64)\((\d+)(<[^>]*>)?, .*, (\d+)\) += (-?\d+))");
    std::string line;
    while (std::getline(file, line)) {
        std::smatch m;
        if (std::regex_search(line, m, call) && !m[3].str().ends_with(".gcda>")) {
            writes.push_back({std::stoi(m[2]), std::stoul(m[4]), std::stol(m[5])});
        }
    }
    return writes;
}

// Why a run under strace cannot be made here, or empty when it can.
std::string why_not_traced(const std::string& inject)
{
    struct stat info = {};
    if (stat("/usr/bin/strace", &info) != 0 || !expected::program().launcher.empty()) {
        return "needs strace and a native program";
    }
    if (!inject.empty() && !expected::posix_writes()) {
        return "the injected results are for the writer's own write calls; this program writes through the C "
               "library's streams";
    }
    return "";
}

// Runs a program under strace, which gives the chosen write calls the result
// that inject names (strace's -e inject=write:...) instead of making them.
process::outcome run_traced(const std::string& program, const std::string& inject, std::vector<traced_write>& writes)
{
    // Named for the test process: CTest runs cases side by side.
    const std::string trace = testing::TempDir() + "kelbo12-writes-" + std::to_string(getpid()) + ".trace";
    process::setup s;
    // The leak checker cannot work under a tracer; the run is traced for its writes alone.
    s.extra_environment = {"ASAN_OPTIONS=detect_leaks=0"};
    // A writer that sends the same bytes again and again is stopped by the limit, not the disk.
    s.output_file_size_limit = 1UL << 16;
    s.arguments = {"-qq", "-e", "trace=write,writev,pwrite64"};
#if defined(KELBO12_COVERAGE)
    // The coverage tree's programs write their counts as they exit: strace
    // names each write's file, and the writes to count files are left out.
    s.arguments.emplace_back("-y");
#endif
    if (!inject.empty()) {
        s.arguments.insert(s.arguments.end(), {"-e", "inject=write:" + inject});
    }
    s.arguments.insert(s.arguments.end(), {"-o", trace, program});
    process::outcome run = process::run({"", "/usr/bin/strace"}, s);
    writes = traced_writes(trace);
    EXPECT_EQ(std::remove(trace.c_str()), 0) << trace;
    return run;
}

// The transcript's writes, one per text, field, put_line and line end, in order.
const std::vector<std::size_t> transcript_writes = {48, 46, 45, 1,  27, 11, 1,  23, 24, 11, 1,  32, 30,
                                                    11, 11, 1,  32, 11, 1,  44, 30, 11, 11, 11, 24};

struct traced_run_case {
    std::string name;
    std::string inject;               // empty: every write is made as asked
    std::vector<traced_write> first;  // the writes on standard output until the first text is taken or refused
    std::size_t lost = 0;             // bytes whose taking was only reported, not made
    bool refused = false;             // the first text is refused: a device error, and no more writes
};

class system_answer : public testing::TestWithParam<traced_run_case> {};

// The report's writes on standard error are left out of the comparison; standard error is compared whole.
TEST_P(system_answer, is_met_with_the_right_writes)
{
    const traced_run_case& c = GetParam();
    if (const std::string reason = why_not_traced(c.inject); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    std::vector<traced_write> writes;
    const process::outcome run = run_traced(expected::program().program, c.inject, writes);
    std::erase_if(writes, [](const traced_write& w) { return w.descriptor == STDERR_FILENO; });

    std::vector<traced_write> expected_writes = c.first;
    if (c.refused) {
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, expected::report("QOR.IO_EXCEPTIONS.DEVICE_ERROR",
                                            source_lines::writer_at(source_lines::put_text_refusal())));
        EXPECT_EQ(run.exit_status, 1);
    } else {
        EXPECT_EQ(run.out, expected::transcript().substr(c.lost));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_status, 0);
        for (std::size_t i = 1; i < transcript_writes.size(); ++i) {
            const auto size = transcript_writes[i];
            expected_writes.push_back({STDOUT_FILENO, size, static_cast<long>(size)});
        }
    }
    EXPECT_FALSE(run.signal.has_value());
    EXPECT_EQ(writes, expected_writes);
}

// strace does not make a write whose result it injects, so a short count it
// reports loses those bytes for good: the writer must send only the rest.
INSTANTIATE_TEST_SUITE_P(
    transcript, system_answer,
    testing::Values(traced_run_case{"every_write_taken_whole", "", {{1, 48, 48}}},
                    traced_run_case{"first_write_short", "retval=5:when=1", {{1, 48, 5}, {1, 43, 43}}, 5},
                    traced_run_case{
                        "first_two_writes_short", "retval=5:when=1..2", {{1, 48, 5}, {1, 43, 5}, {1, 38, 38}}, 10},
                    traced_run_case{"first_write_interrupted", "error=EINTR:when=1", {{1, 48, -1}, {1, 48, 48}}},
                    traced_run_case{"first_write_takes_nothing", "retval=0:when=1", {{1, 48, 0}}, 0, true},
                    traced_run_case{"first_write_finds_no_space", "error=ENOSPC:when=1", {{1, 48, -1}}, 0, true},
                    traced_run_case{"first_write_not_permitted", "error=EPERM:when=1", {{1, 48, -1}}, 0, true}),
    [](const testing::TestParamInfo<traced_run_case>& p) { return p.param.name; });

// What tests/error_writer/error_writer.cpp writes to standard error, shutdown's line end included.
std::string error_writer_text()
{
    std::string long_text;
    for (int i = 0; i < 600; ++i) {
        long_text += static_cast<char>('a' + (i % 26));
    }
    return "text    42 and a line\n\n\n" + long_text + "\nbegun\n";
}

TEST(standard_error, gets_all_that_the_writer_writes_there_and_standard_output_nothing)
{
    const std::string program = expected::error_writer();
    if (program.empty()) {
        GTEST_SKIP() << "no error writer was named for the program under test";
    }
    // Standard input is open for reading only: a write there would be refused and reported.
    // A program built for another processor runs through the same launcher as the program under test.
    const process::outcome run = process::run({expected::program().launcher, program}, {});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, error_writer_text());
    EXPECT_EQ(run.exit_status, 0);
}

// The rest of a short write goes to the same descriptor as its start.
TEST(standard_error, gets_the_rest_of_a_short_write_there_too)
{
    const std::string program = expected::error_writer();
    if (program.empty()) {
        GTEST_SKIP() << "no error writer was named for the program under test";
    }
    const std::string inject = "retval=2:when=1";
    if (const std::string reason = why_not_traced(inject); !reason.empty()) {
        GTEST_SKIP() << reason;
    }
    std::vector<traced_write> writes;
    const process::outcome run = run_traced(program, inject, writes);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, error_writer_text().substr(2));
    EXPECT_EQ(run.exit_status, 0);
    const std::vector<traced_write> expected_writes = {{2, 5, 2}, {2, 3, 3},   {2, 5, 5},     {2, 12, 12}, {2, 1, 1},
                                                       {2, 1, 1}, {2, 88, 88}, {2, 513, 513}, {2, 5, 5},   {2, 1, 1}};
    EXPECT_EQ(writes, expected_writes);
}

}  // namespace
