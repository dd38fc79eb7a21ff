#include <gtest/gtest.h>

#include <string>

#include "run/failure.h"
#include "tests/support/raised.h"

namespace {

using run::failure_kind;

struct location_case {
    std::string name;
    std::string file;
    long line;
    std::string reason;
    std::string message;
};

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
        expected_line = __LINE__ + 1;
        run::raise_here(failure_kind::program_error, "because");
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, "failure_test:" + std::to_string(expected_line) + " because");
}

TEST(source_base_name, drops_folders_and_extension_on_either_separator)
{
    static_assert(run::source_base_name("/work/demo/kelbo12.cpp") == "kelbo12");
    static_assert(run::source_base_name("C:\\src\\console\\writer.cpp") == "writer");
    static_assert(run::source_base_name("C:\\src/mixed\\kelbo12.cpp") == "kelbo12");
    static_assert(run::source_base_name("kelbo12") == "kelbo12");
    static_assert(run::source_base_name("dir.d/name") == "name");
    static_assert(run::source_base_name("/a/.hidden") == ".hidden");
    SUCCEED();
}

}  // namespace
