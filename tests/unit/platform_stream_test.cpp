#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/platform_stream.h"

// The platform's streams as this build links them into the program: on POSIX
// systems the file descriptors beneath the C library's streams, or with
// KELBO12_STDIO_STREAMS the streams themselves. The writer only ever hands
// them the standard output and error, which the process tests follow; any
// other stream must still reach its own file.

namespace {

std::string contents(std::FILE* stream)
{
    EXPECT_EQ(std::fseek(stream, 0, SEEK_SET), 0);
    std::string text;
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
        text += static_cast<char>(c);
    }
    return text;
}

TEST(platform_stream, a_stream_that_is_neither_output_nor_error_gets_the_bytes_in_its_own_file)
{
    std::FILE* const file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    console::stream_unbuffer(file);
    EXPECT_TRUE(console::stream_write(file, "written whole"));
    EXPECT_TRUE(console::stream_put_byte(file, '\n'));
    EXPECT_EQ(contents(file), "written whole\n");
    EXPECT_EQ(std::fclose(file), 0);
}

TEST(platform_stream, a_stream_open_for_reading_only_refuses_both_writes)
{
    std::FILE* const file = std::fopen("/dev/null", "r");
    ASSERT_NE(file, nullptr);
    console::stream_unbuffer(file);
    EXPECT_FALSE(console::stream_write(file, "refused"));
    EXPECT_FALSE(console::stream_put_byte(file, '\n'));
    EXPECT_EQ(std::fclose(file), 0);
}

}  // namespace
