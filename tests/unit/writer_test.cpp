/*
 * Drives the console writer against a recording stream, and checks the platform calls it makes,
 * the counters in its file records and the failures it raises. The fixture opens the standard
 * files afresh for each test and then empties the recording, so a test sees only calls of its own.
 * An operation then runs directly or inside raised::by, and the test reads the recorded calls, the
 * bytes taken and the global records console::standard_out and console::standard_err. The refusal
 * tests choose one later call to fail and check how far the counters and the list of open files
 * had moved by then.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/writer.h"
#include "tests/support/raised.h"
#include "tests/support/recording_stream.h"
#include "tests/support/source_line.h"
#include "tests/support/source_lines.h"
#include "tests/support/writer_line.h"

namespace {

using recording_stream::call_kind;

// The writer's state is global, so what one test leaves behind, such as a begun line or a closed
// list, would reach the next without this set-up.
class writer : public testing::Test {
protected:
    void SetUp() override
    {
        recording_stream::clear();
        console::open_standard_files();
        // Opening the files makes two unbuffer calls, which would otherwise stand in front of the
        // calls each test counts.
        recording_stream::calls().clear();
    }

    // One size for each recorded call whatever its kind, so a line end sent by put_byte counts as
    // 1.
    static std::vector<std::size_t> write_sizes()
    {
        std::vector<std::size_t> sizes;
        for (const auto& c : recording_stream::calls()) {
            sizes.push_back(c.bytes.size());
        }
        return sizes;
    }
};

TEST_F(writer, open_standard_files_readies_three_records_and_unbuffers_output_then_error)
{
    // The fixture has thrown away the calls of its own opening, so the files are opened again here
    // to have them on record.
    recording_stream::clear();
    console::open_standard_files();

    EXPECT_EQ(console::current_out, &console::standard_out);
    // The list runs from error through output to input and ends in null; finalize closes the files
    // in this order.
    ASSERT_EQ(console::open_files, &console::standard_err);
    ASSERT_EQ(console::standard_err.next_open, &console::standard_out);
    ASSERT_EQ(console::standard_out.next_open, &console::standard_in);
    EXPECT_EQ(console::standard_in.next_open, nullptr);

    const struct {
        console::text_file& file;
        std::FILE* stream;
        console::file_mode mode;
    } expected[] = {{console::standard_in, stdin, console::file_mode::in},
                    {console::standard_out, stdout, console::file_mode::out},
                    {console::standard_err, stderr, console::file_mode::out}};
    for (const auto& e : expected) {
        EXPECT_EQ(e.file.stream, e.stream);
        EXPECT_EQ(e.file.mode, e.mode);
        EXPECT_TRUE(e.file.is_system_file);
        EXPECT_EQ(e.file.page, 1U);
        EXPECT_EQ(e.file.line, 1U);
        EXPECT_EQ(e.file.col, 1U);
    }
    // Eleven characters just hold the longest 32-bit value in base 10, -2147483648.
    EXPECT_EQ(console::default_width, 11);
    EXPECT_EQ(console::default_base, 10);

    // Exactly two calls, so standard input is left as it is.
    const auto& calls = recording_stream::calls();
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].kind, call_kind::unbuffer);
    EXPECT_EQ(calls[0].stream, stdout);
    EXPECT_EQ(calls[1].kind, call_kind::unbuffer);
    EXPECT_EQ(calls[1].stream, stderr);
}

// The operation is stored and not run when the table is built, because it needs the files the
// fixture opens. Entry i of kinds and entry i of sizes describe the same call, and bytes is the
// text of all calls joined. Empty lists mean that no call may be made.
struct platform_calls_case {
    std::string name;
    std::function<void()> operation;
    std::vector<call_kind> kinds;
    std::vector<std::size_t> sizes;
    std::string bytes;
};

// Takes WithParamInterface and not TestWithParam, because writer already brings in testing::Test
// and a second copy of that base would be ambiguous.
class platform_calls : public writer, public testing::WithParamInterface<platform_calls_case> {};

TEST_P(platform_calls, each_operation_makes_the_calls_it_should)
{
    const platform_calls_case& c = GetParam();
    c.operation();
    std::vector<call_kind> kinds;
    for (const auto& call : recording_stream::calls()) {
        kinds.push_back(call.kind);
        EXPECT_EQ(call.stream, stdout);
    }
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(write_sizes(), c.sizes);
    EXPECT_EQ(recording_stream::taken(stdout), c.bytes);
}

// The alphabet repeats every 26 characters, and 512 is no multiple of 26, so text moved by a
// buffer's length does not look the same.
std::string letters(std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += static_cast<char>('a' + (i % 26));
    }
    return text;
}

// Longer than the 512 characters that go out together with a line end by 88, the size of the first
// write in the tests below.
const std::string six_hundred = letters(600);

// A head longer than the line buffer, the text's whole beginning, still goes
// out on its own, and the buffer takes the last 512 characters and the line end.
platform_calls_case long_line(std::size_t length)
{
    // The length must be above 512, or length - 512 wraps round to a huge size. For 1100 the two
    // writes are 588 and 513 bytes.
    const std::string text = letters(length);
    // Appended, not "put_line_" + to_string(...): MinGW's g++ 12 finds an overlap in that operator+ that is not there.
    std::string name = "put_line_";
    name += std::to_string(length);
    // The operation holds its own copy of the text, since it runs long after this function has
    // returned.
    return {name,
            [text] { console::put_line(text); },
            {call_kind::write, call_kind::write},
            {length - 512, 513},
            text + "\n"};
}

// The rows at 512 and 513 stand on either side of the split: 512 characters and the line end go
// out as one write of 513, while one character more makes writes of 1 and 513. An empty put makes
// no call, but an empty put_line still writes its line end. new_line sends each line end as a
// put_byte of its own.
INSTANTIATE_TEST_SUITE_P(
    cases, platform_calls,
    testing::Values(
        platform_calls_case{"put_text", [] { console::put("abc"); }, {call_kind::write}, {3}, "abc"},
        platform_calls_case{"put_empty_text", [] { console::put(""); }, {}, {}, ""},
        platform_calls_case{"put_line", [] { console::put_line("abc"); }, {call_kind::write}, {4}, "abc\n"},
        platform_calls_case{"put_line_empty", [] { console::put_line(""); }, {call_kind::write}, {1}, "\n"},
        platform_calls_case{"put_line_512",
                            [] { console::put_line(six_hundred.substr(0, 512)); },
                            {call_kind::write},
                            {513},
                            six_hundred.substr(0, 512) + "\n"},
        platform_calls_case{"put_line_513",
                            [] { console::put_line(six_hundred.substr(0, 513)); },
                            {call_kind::write, call_kind::write},
                            {1, 513},
                            six_hundred.substr(0, 513) + "\n"},
        platform_calls_case{"put_line_600",
                            [] { console::put_line(six_hundred); },
                            {call_kind::write, call_kind::write},
                            {88, 513},
                            six_hundred + "\n"},
        long_line(1024), long_line(1100), long_line(5000),
        platform_calls_case{"new_line_at_column_1", [] { console::new_line(1); }, {call_kind::put_byte}, {1}, "\n"},
        platform_calls_case{"new_line_3",
                            [] { console::new_line(3); },
                            {call_kind::put_byte, call_kind::put_byte, call_kind::put_byte},
                            {1, 1, 1},
                            "\n\n\n"},
        platform_calls_case{"put_integer", [] { console::put(14, 11, 10); }, {call_kind::write}, {11}, "         14"},
        platform_calls_case{"put_integer_wide",
                            [] { console::put(-7, 255, 10); },
                            {call_kind::write},
                            {255},
                            std::string(253, ' ') + "-7"},
        platform_calls_case{
            "text_with_line_feed_is_written_as_is", [] { console::put("a\nb"); }, {call_kind::write}, {3}, "a\nb"}),
    [](const testing::TestParamInfo<platform_calls_case>& p) { return p.param.name; });

TEST_F(writer, counters_move_with_each_operation)
{
    // A reference to the live record, so each step below reads the counters as they stand after
    // its operation.
    const console::text_file& out = console::standard_out;
    const struct {
        std::function<void()> operation;
        console::count col;
        console::count line;
    } steps[] = {
        {[] { console::put("abc"); }, 4, 1},
        {[] { console::put(""); }, 4, 1},
        {[] { console::put(5, 11, 10); }, 15, 1},
        {[] { console::put("x\ny"); }, 18, 1},
        {[] { console::put_line("tail"); }, 1, 2},
        {[] { console::new_line(1); }, 1, 3},
        {[] { console::put(-2147483647 - 1, 0, 16); }, 14, 3},
        {[] { console::new_line(4); }, 1, 7},
        {[] { console::put_line(six_hundred); }, 1, 8},
    };
    // The steps build on one another. From column 1, "abc" leads to 4 and a field of width 11 to
    // 15. "x\ny" leads to 18 on the same line, as a line feed inside text counts as one more
    // column. After the line ends, the most negative value in base 16 is -16#80000000#, 13
    // characters, which gives column 14.
    for (const auto& step : steps) {
        step.operation();
        EXPECT_EQ(out.col, step.col);
        EXPECT_EQ(out.line, step.line);
        EXPECT_EQ(out.page, 1U);
    }
}

TEST_F(writer, finalize_ends_only_begun_lines_and_closes_everything_once)
{
    // Error is left with a begun line at column 2 and output with a complete one at column 1, so
    // only error needs a line end.
    console::put(console::standard_err, "e");
    console::put_line("complete");
    recording_stream::calls().clear();

    console::finalize();

    // Held by reference, so the last check of this test also sees any call the second finalize
    // would add.
    const auto& calls = recording_stream::calls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].stream, stderr);
    EXPECT_EQ(calls[0].kind, call_kind::put_byte);
    EXPECT_EQ(calls[0].bytes, "\n");
    EXPECT_EQ(console::standard_err.col, 1U);
    EXPECT_EQ(console::standard_err.line, 2U);
    EXPECT_EQ(console::current_out, nullptr);
    EXPECT_EQ(console::open_files, nullptr);

    console::finalize();
    EXPECT_EQ(calls.size(), 1U);
}

TEST_F(writer, finalize_closes_error_before_output)
{
    // Both lines are begun, so each file gets a line end and the order of the two calls shows the
    // order of closing.
    console::put(console::standard_err, "e");
    console::put("o");
    recording_stream::calls().clear();

    console::finalize();

    const auto& calls = recording_stream::calls();
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].stream, stderr);
    EXPECT_EQ(calls[1].stream, stdout);
    EXPECT_EQ(calls[1].bytes, "\n");
}

// A refusal names the line in the writer that saw it, never the caller's.
void expect_device_error(const std::optional<raised::failure>& failure)
{
    // A failed ASSERT leaves only this function and the calling test goes on, so the failure is
    // read here, behind the check. Without arguments the matcher accepts nothing after the line
    // number, so a device error that also gave a reason would not pass.
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, run::failure_kind::device_error);
    EXPECT_THAT(failure->message, names_a_writer_line());
}

TEST_F(writer, refused_put_raises_device_error_and_keeps_the_column)
{
    console::put("abc");
    // The number is a call's position since the fixture emptied the recording, counted from 0 with
    // refused calls included. "abc" was call 0, so "def" is call 1 and is refused; with false as
    // the second argument, the field after it, call 2, goes through.
    recording_stream::refuse_from(1, false);
    const auto text = raised::by([] { console::put("def"); });
    expect_device_error(text);
    EXPECT_EQ(console::standard_out.col, 4U);

    const auto field = raised::by([] { console::put(3, 11, 10); });
    EXPECT_FALSE(field.has_value()) << "only one call was refused";
    EXPECT_EQ(console::standard_out.col, 15U);

    // Call 3 is the next one: "abc", the refused "def" and the accepted field were calls 0 to 2.
    recording_stream::refuse_from(3, false);
    const auto refused_field = raised::by([] { console::put(3, 11, 10); });
    expect_device_error(refused_field);
    EXPECT_EQ(console::standard_out.col, 15U);
    EXPECT_EQ(recording_stream::taken(stdout), "abc          3");
}

TEST_F(writer, refused_put_line_has_advanced_the_line_but_not_reset_the_column)
{
    console::put("abc");
    recording_stream::refuse_from(1, false);
    expect_device_error(raised::by([] { console::put_line("def"); }));
    EXPECT_EQ(console::standard_out.col, 4U);
    EXPECT_EQ(console::standard_out.line, 2U);
}

// A long put_line goes out in two writes, and each refusal names its own line.
TEST_F(writer, refused_head_of_a_long_put_line_names_its_own_line_and_takes_nothing)
{
    ASSERT_GT(source_lines::put_line_head_refusal(), 0);
    // If both refusals stood on one source line, the message could not tell which of the two
    // writes had failed.
    ASSERT_NE(source_lines::put_line_head_refusal(), source_lines::put_line_refusal());
    console::put("ab");
    // "ab" was call 0, so the refused call 1 is the head of 88 characters, and the tail is not
    // tried after it.
    recording_stream::refuse_from(1, false);
    const auto failure = raised::by([] { console::put_line(six_hundred); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, run::failure_kind::device_error);
    EXPECT_EQ(failure->message, source_lines::writer_at(source_lines::put_line_head_refusal()));
    EXPECT_EQ(recording_stream::taken(stdout), "ab");
    EXPECT_EQ(console::standard_out.col, 3U);
    EXPECT_EQ(console::standard_out.line, 2U);
}

TEST_F(writer, refused_tail_of_a_long_put_line_leaves_its_head_written)
{
    ASSERT_GT(source_lines::put_line_refusal(), 0);
    // Nothing was written before, so the head is call 0 and passes, and the tail with the line end
    // is call 1. The column stays at 1 although 88 characters are already out.
    recording_stream::refuse_from(1, false);
    const auto failure = raised::by([] { console::put_line(six_hundred); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, run::failure_kind::device_error);
    EXPECT_EQ(failure->message, source_lines::writer_at(source_lines::put_line_refusal()));
    EXPECT_EQ(recording_stream::taken(stdout), six_hundred.substr(0, 88));
    EXPECT_EQ(console::standard_out.col, 1U);
    EXPECT_EQ(console::standard_out.line, 2U);
}

TEST_F(writer, refused_line_end_keeps_the_ones_before_it_and_the_column)
{
    console::put("ab");
    recording_stream::refuse_from(2, false);
    expect_device_error(raised::by([] { console::new_line(3); }));
    EXPECT_EQ(recording_stream::taken(stdout), "ab\n");
    EXPECT_EQ(console::standard_out.line, 2U);
    EXPECT_EQ(console::standard_out.col, 3U);
}

TEST_F(writer, refused_line_end_in_finalize_leaves_the_rest_open)
{
    console::put("ab");
    // Standard error has no begun line and leaves the list without a call, so call 1 is the line
    // end of standard output. By the time that is refused, current_out is already null, but the
    // record is still first in the list and its column still marks a begun line.
    recording_stream::refuse_from(1, true);
    expect_device_error(raised::by([] { console::finalize(); }));
    EXPECT_EQ(console::current_out, nullptr);
    EXPECT_EQ(console::open_files, &console::standard_out);
    EXPECT_EQ(console::standard_out.next_open, &console::standard_in);
    EXPECT_EQ(console::standard_out.col, 3U);
}

// Standard error is the first file closed; a refusal there leaves the other two
// untouched, standard output still current and the list as it was.
TEST_F(writer, refused_line_end_on_standard_error_in_finalize_leaves_every_file_open)
{
    console::put(console::standard_err, "e");
    console::put("o");
    // "e" and "o" were calls 0 and 1, so call 2 is the line end that finalize writes to standard
    // error.
    recording_stream::refuse_from(2, true);
    expect_device_error(raised::by([] { console::finalize(); }));
    EXPECT_EQ(console::current_out, &console::standard_out);
    ASSERT_EQ(console::open_files, &console::standard_err);
    ASSERT_EQ(console::standard_err.next_open, &console::standard_out);
    EXPECT_EQ(console::standard_out.next_open, &console::standard_in);
    EXPECT_EQ(console::standard_err.col, 2U);
    EXPECT_EQ(console::standard_out.col, 2U);
    EXPECT_EQ(recording_stream::taken(stdout), "o");
}

TEST_F(writer, out_of_range_width_or_base_is_a_constraint_error_and_writes_nothing)
{
    // Each row breaks one limit: a width must lie in 0 to 255 and a base in 2 to 16.
    const struct {
        int width;
        int base;
    } cases[] = {{256, 10}, {-1, 10}, {11, 1}, {11, 17}, {11, 0}, {11, -10}};
    for (const auto& c : cases) {
        const auto failure = raised::by([&] { console::put(1, c.width, c.base); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind, run::failure_kind::constraint_error);
        EXPECT_THAT(failure->message, names_a_writer_line("", " range check failed"));
    }
    EXPECT_TRUE(recording_stream::calls().empty());
    // Both ends of each range are still accepted, 255 with 16 and 0 with 2.
    EXPECT_FALSE(raised::by([] { console::put(1, 255, 16); }).has_value());
    EXPECT_FALSE(raised::by([] { console::put(1, 0, 2); }).has_value());
}

// A writer fault that the script never reaches still ends the run through a
// report naming the writer's line, as any null reference or bad count does.
std::string writer_message(std::string_view anchor, std::string_view reason)
{
    // The line is looked up in the writer's source by the text of the anchor and the reason, so
    // the expected number follows edits there, but a renamed function needs a new anchor here. A
    // lookup that finds nothing is reported by EXPECT_GT, as ASSERT_GT cannot be used in a
    // function that returns a value.
    const long line = source_line::line_of("console/writer.cpp", anchor, reason);
    EXPECT_GT(line, 0);
    return "writer:" + std::to_string(line) + " " + std::string(reason);
}

TEST_F(writer, after_finalize_the_current_output_forms_raise_an_access_check_failure)
{
    console::finalize();
    // All four forms must give this one message, line number included, so they have to raise from
    // the same place in the writer.
    const std::string message = writer_message("void no_current_output()", "access check failed");
    const struct {
        const char* name;
        std::function<void()> operation;
    } forms[] = {{"put", [] { console::put("abc"); }},
                 {"put_line", [] { console::put_line("abc"); }},
                 {"new_line", [] { console::new_line(1); }},
                 {"put integer", [] { console::put(14, 11, 10); }}};
    for (const auto& form : forms) {
        const auto failure = raised::by(form.operation);
        ASSERT_TRUE(failure.has_value()) << form.name;
        EXPECT_EQ(failure->kind, run::failure_kind::constraint_error) << form.name;
        EXPECT_EQ(failure->message, message) << form.name;
    }
    // No line was begun, so finalize made no call either, and the recording is empty for the whole
    // test.
    EXPECT_TRUE(recording_stream::calls().empty());
}

TEST_F(writer, new_line_of_zero_is_a_range_check_failure_and_leaves_the_line_begun)
{
    console::put("ab");
    // Drops the call that wrote "ab", so the recording shows only what new_line and later finalize
    // send.
    recording_stream::calls().clear();
    const auto failure = raised::by([] { console::new_line(0); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, run::failure_kind::constraint_error);
    EXPECT_EQ(failure->message, writer_message("void spacing_out_of_range()", "range check failed"));
    EXPECT_TRUE(recording_stream::calls().empty());
    EXPECT_EQ(console::standard_out.col, 3U);
    EXPECT_EQ(console::standard_out.line, 1U);

    // So the begun line still gets its line end at shutdown.
    console::finalize();
    EXPECT_EQ(recording_stream::taken(stdout), "\n");
}

}  // namespace
