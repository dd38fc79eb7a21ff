#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/process/expected.h"
#include "tests/process/process_runner.h"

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
    testing::Values(
        setup_case{"one_option", with_arguments({"--help"})},
        setup_case{"options_and_words", with_arguments({"-v", "--width=3", "list", "-"})},
        setup_case{"empty_and_odd_bytes", with_arguments({"", "\x01\x7f\xff", "caf\xc3\xa9", "a b\nc"})},
        setup_case{"many_arguments", with_arguments(std::vector<std::string>(1000, "x"))},
        setup_case{"closed_standard_input", with_closed_input()},
        setup_case{"empty_environment", with_environment({})},
        setup_case{"odd_environment",
                   with_environment({"KELBO12=1", "NO_EQUALS_SIGN", "=", "LANG=xx_XX.bogus", "\xff\xfe=\x01",
                                     "LONG=" + std::string(100000, 'z')})}),
    [](const testing::TestParamInfo<setup_case>& p) { return p.param.name; });

// Every write the program makes, as (descriptor, byte count), seen by strace.
std::vector<std::pair<int, std::size_t>> traced_writes(const std::string& trace)
{
    std::vector<std::pair<int, std::size_t>> writes;
    std::ifstream file(trace);
    const std::regex call(R"(^(write|writev|pwrite64)\((\d+),.*\) += (-?\d+))");
    std::string line;
    while (std::getline(file, line)) {
        std::smatch m;
        if (std::regex_search(line, m, call)) {
            writes.emplace_back(std::stoi(m[2]), std::stoul(m[3]));
        }
    }
    return writes;
}

TEST(transcript, reaches_the_system_in_one_write_per_text_field_and_line_end)
{
    struct stat info {};
    if (stat("/usr/bin/strace", &info) != 0 || !expected::program().launcher.empty()) {
        GTEST_SKIP() << "needs strace and a native program";
    }
    const std::string trace = testing::TempDir() + "kelbo12-writes.trace";
    process::setup s;
    // The leak checker cannot work under a tracer; the run is traced for its writes alone.
    s.extra_environment = {"ASAN_OPTIONS=detect_leaks=0"};
    s.arguments = {"-qq", "-e", "trace=write,writev,pwrite64", "-o", trace, expected::program().program};
    const process::outcome run = process::run({"", "/usr/bin/strace"}, s);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, expected::transcript());

    const std::vector<std::size_t> sizes = {48, 46, 45, 1,  27, 11, 1,  23, 24, 11, 1,  32, 30,
                                            11, 11, 1,  32, 11, 1,  44, 30, 11, 11, 11, 24};
    std::vector<std::pair<int, std::size_t>> expected_writes;
    for (const std::size_t size : sizes) {
        expected_writes.emplace_back(1, size);
    }
    EXPECT_EQ(traced_writes(trace), expected_writes);
}

}  // namespace
