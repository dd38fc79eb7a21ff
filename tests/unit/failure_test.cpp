/*
 * Checks what a raised failure carries and how it ends: the message put together from file, line
 * and reason, its limit of 200 characters, and the base name cut from a source path. Most tests
 * pass the raise to raised::by, which hands the failure back as an optional, so the test can go on
 * and compare kind and message. Tables supply the rows where a limit is met exactly or missed by
 * one. The last test lets its raise end a child process, because there the handler returns.
 */
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "run/failure.h"
#include "tests/support/coverage_counts.h"
#include "tests/support/raised.h"

namespace {

using run::failure_kind;

// The raise is given file, line and reason, and message is the whole text expected from it.
// GoogleTest builds the test's name from name, so it must be unique and hold only letters, digits
// and underscores.
struct location_case {
    std::string name;
    std::string file;
    long line;
    std::string reason;
    std::string message;
};

// These lengths leave 10, 3 and 1 of the 200 characters free after the file name, which puts the
// cut in the reason, at the digits or at the space.
const std::string f190(190, 'f');
const std::string f197(197, 'f');
const std::string f199(199, 'f');

class located_message : public testing::TestWithParam<location_case> {};

TEST_P(located_message, is_assembled_and_cut_at_200)
{
    const location_case& c = GetParam();
    const auto failure =
        raised::by([&] { run::raise_with_location_and_msg(failure_kind::constraint_error, c.file, c.line, c.reason); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, failure_kind::constraint_error);
    EXPECT_EQ(failure->message, c.message);
}

// A line number goes in whole or not at all: 197 characters and ":1234" would make 202, so the
// number is dropped and " re" fills the 200. With ":12" the text is exactly 200 long and the
// reason has no room. A space is written only if a character of the reason can follow it, so one
// free place stays empty and two take " r".
INSTANTIATE_TEST_SUITE_P(
    cases, located_message,
    testing::Values(location_case{"whole", "kelbo12", 96, "access check failed", "kelbo12:96 access check failed"},
                    location_case{"line_one", "kelbo12", 1, "access check failed", "kelbo12:1 access check failed"},
                    location_case{"line_zero", "kelbo12", 0, "access check failed", "kelbo12 access check failed"},
                    location_case{"line_negative", "kelbo12", -4, "why", "kelbo12 why"},
                    location_case{"reason_cut", f190, 12345, "access check failed", f190 + ":12345 acc"},
                    location_case{"digits_do_not_fit", f197, 1234, "reason", f197 + " re"},
                    location_case{"digits_just_fit", f197, 12, "reason", f197 + ":12"},
                    location_case{"one_left_drops_reason", f199, 0, "reason", f199 + ""},
                    location_case{"two_left_keep_space_and_one", f197 + "x", 0, "reason", f197 + "x r"},
                    location_case{"file_cut", std::string(250, 'g'), 7, "reason", std::string(200, 'g')},
                    location_case{"empty_reason_has_no_space", "writer", 41, "", "writer:41"},
                    location_case{"largest_line", "w", 2147483647, "r", "w:2147483647 r"}),
    [](const testing::TestParamInfo<location_case>& p) { return p.param.name; });

TEST(raise_exception, keeps_kind_and_the_first_200_characters)
{
    const std::string long_message = std::string(200, 'a') + "beyond";
    const auto failure = raised::by([&] { run::raise_exception(failure_kind::storage_error, long_message); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, failure_kind::storage_error);
    EXPECT_EQ(failure->message, std::string(200, 'a'));

    const auto empty = raised::by([] { run::raise_exception(failure_kind::device_error, {}); });
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->kind, failure_kind::device_error);
    EXPECT_EQ(empty->message, "");
}

TEST(raise_here, names_this_file_and_line)
{
    long expected_line = 0;
    const auto failure = raised::by([&] {
        // The raise must stay on the very next line, or the + 1 no longer names it. The assignment
        // comes first because nothing after the raise in this lambda runs.
        expected_line = __LINE__ + 1;
        run::raise_here(failure_kind::program_error, "because");
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, "failure_test:" + std::to_string(expected_line) + " because");
}

struct base_name_case {
    std::string_view path;
    std::string_view base;
};

// A dot in a folder name or at the start of the last part begins no extension: dir.d/name gives
// name, and .hidden stays whole. Where both separators occur, the last of either kind counts.
constexpr base_name_case base_name_cases[] = {
    {"/work/demo/kelbo12.cpp", "kelbo12"},
    {R"(C:\src\console\writer.cpp)", "writer"},
    {"C:\\src/mixed\\kelbo12.cpp", "kelbo12"},
    {"kelbo12", "kelbo12"},
    {"dir.d/name", "name"},
    {"/a/.hidden", ".hidden"},
    // Short names and short extensions, where the length of what is cut off
    // and the position of the dot are easily confused.
    {"a.cpp", "a"},
    {"x.h", "x"},
    {"/src/run/heap.cpp", "heap"},
    {"/w/abc.hpp", "abc"},
    {"C:\\src\\io.cpp", "io"},
    {"C:\\w\\x.h", "x"},
};

TEST(source_base_name, drops_folders_and_extension_on_either_separator)
{
    // Worked out as constant expressions, and compared at run time so that a wrong row names its path.
    constexpr auto bases = [] {
        // Sized from the table, so a new row is covered without a change here.
        std::array<std::string_view, std::size(base_name_cases)> out{};
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = run::source_base_name(base_name_cases[i].path);
        }
        return out;
    }();
    for (std::size_t i = 0; i < bases.size(); ++i) {
        EXPECT_EQ(bases[i], base_name_cases[i].base) << "path: " << base_name_cases[i].path;
        // Worked out at run time too, as a raise does it with the path it is given.
        EXPECT_EQ(run::source_base_name(base_name_cases[i].path), base_name_cases[i].base)
            << "path, at run time: " << base_name_cases[i].path;
    }
}

// Windows' abort shows a message of its own and ends with status 3; the case
// is built where abort ends the process by its signal.
#if !defined(_WIN32)
void comes_back(const run::exception_occurrence& /*failure*/)
{
    (void)std::fputs("the handler came back\n", stderr);
}

TEST(raise_exception, ends_the_process_by_abort_when_the_handler_comes_back)
{
    // The handler is set in the child process only, so the other tests keep theirs. The pattern is
    // tied to the start of the error output but not to its end, which leaves room for text that
    // follows the handler's line.
    EXPECT_EXIT(
        {
            coverage_counts::kept_if_aborted();
            run::set_failure_handler(&comes_back);
            run::raise_exception(failure_kind::storage_error, "heap exhausted");
        },
        testing::KilledBySignal(SIGABRT), "^the handler came back\n");
}
#endif

}  // namespace
