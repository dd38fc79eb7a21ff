#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <string_view>

// Matches before + "writer:" + a line number above 0 + after. Spelled out
// rather than as a regular expression: GoogleTest's regular expressions on
// Windows know no bracket expressions, and POSIX ones know no \d.
inline auto names_a_writer_line(std::string_view before = "", std::string_view after = "")
{
    return testing::Truly([head = std::string(before) + "writer:", tail = std::string(after)](std::string_view text) {
        if (text.size() <= head.size() + tail.size() || !text.starts_with(head) || !text.ends_with(tail)) {
            return false;
        }
        const std::string_view number = text.substr(head.size(), text.size() - head.size() - tail.size());
        return number.front() != '0' &&
               std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
}
