/*
 * Runs kelbo12 against a recorded standard output, then compares the bytes with a stored
 * transcript, the stream calls with a list of sizes and kinds, and the writer's position with the
 * start of a fresh line. The fixture repeats the run before each test, so a test starts from a
 * finished recording and depends on no other test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/writer.h"
#include "demo/kelbo12.h"
#include "tests/support/recording_stream.h"

namespace {

using recording_stream::call_kind;

std::string expected_transcript()
{
    std::ifstream file(KELBO12_TRANSCRIPT, std::ios::binary);
    // A file that can't be opened yields an empty string here rather than an error; binary mode
    // keeps its line ends as stored.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class script : public testing::Test {
protected:
    void SetUp() override
    {
        recording_stream::clear();
        console::open_standard_files();
        // Opening the files records calls of its own, which would shift the call indexes that the
        // tests rely on.
        recording_stream::calls().clear();
        kelbo12();
    }
};

TEST_F(script, writes_the_transcript_byte_for_byte_and_only_to_standard_output)
{
    const std::string transcript = expected_transcript();
    // Stops an empty transcript from matching a program that wrote nothing.
    ASSERT_EQ(transcript.size(), 498U);
    EXPECT_EQ(recording_stream::taken(stdout), transcript);
    for (const auto& call : recording_stream::calls()) {
        EXPECT_EQ(call.stream, stdout);
    }
}

TEST_F(script, hands_each_text_field_and_line_end_over_in_one_call)
{
    // put: texts and 11-character fields; put_line: text and line end together; new_line: one byte.
    const std::vector<std::size_t> expected_sizes = {48, 46, 45, 1,  27, 11, 1,  23, 24, 11, 1,  32, 30,
                                                     11, 11, 1,  32, 11, 1,  44, 30, 11, 11, 11, 24};
    // Zero-based positions of the one-byte entries above; all the sizes together add up to the
    // transcript's 498 bytes.
    const std::vector<std::size_t> line_end_calls = {3, 6, 10, 15, 18};
    const auto& calls = recording_stream::calls();
    ASSERT_EQ(calls.size(), expected_sizes.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].bytes.size(), expected_sizes[i]) << "call " << i;
        const bool is_line_end = std::find(line_end_calls.begin(), line_end_calls.end(), i) != line_end_calls.end();
        EXPECT_EQ(calls[i].kind, is_line_end ? call_kind::put_byte : call_kind::write) << "call " << i;
    }
}

TEST_F(script, leaves_standard_output_at_the_start_of_a_line_so_finalize_adds_nothing)
{
    EXPECT_EQ(console::standard_out.col, 1U);
    EXPECT_EQ(console::standard_out.line, 12U);
    const std::size_t calls_before = recording_stream::calls().size();
    console::finalize();
    EXPECT_EQ(recording_stream::calls().size(), calls_before);
}

}  // namespace
