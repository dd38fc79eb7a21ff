#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/platform_stream.h"
#include "console/text_file.h"
#include "run/steps.h"

namespace console {

extern text_file standard_in;
extern text_file standard_out;
extern text_file standard_err;

extern text_file* current_out;  // none once finalize has run
extern text_file* open_files;   // most recently added first

extern int default_width;
extern int default_base;

inline constexpr std::size_t put_line_buffer_text = 512;

void open_standard_files();
void finalize();

void put(text_file& file, std::int32_t item, int width, int base);

// Faults are raised out of line, in writer.cpp, so that a report names the
// line there that detected them, and the writing paths below stay short
// enough to be inlined where the narration calls them.
[[noreturn, gnu::noinline, gnu::cold]] void text_refused();
[[noreturn, gnu::noinline, gnu::cold]] void line_refused();
[[noreturn, gnu::noinline, gnu::cold]] void line_end_refused();
[[noreturn, gnu::noinline, gnu::cold]] void no_current_output();
[[noreturn, gnu::noinline, gnu::cold]] void spacing_out_of_range();

// Writes the part of a long put_line's text that does not fit the buffer.
void put_line_head(text_file& file, std::string_view head);

[[gnu::always_inline]] inline void put(text_file& file, std::string_view text)
{
    if (text.empty()) {
        return;
    }
    if (!stream_write(file.stream, text)) [[unlikely]] {
        text_refused();
    }
    file.col += text.size();
}

// Text and line end leave in one write; only a text too long for the buffer
// sends its beginning ahead on its own.
[[gnu::always_inline]] inline void put_line(text_file& file, std::string_view text)
{
    const std::size_t head_length = text.size() > put_line_buffer_text ? text.size() - put_line_buffer_text : 0;
    const std::string_view tail{text.data() + head_length, text.size() - head_length};
    // Only the bytes written below leave; clearing the rest first would cost every line.
    std::array<char, put_line_buffer_text + 1> buffer;  // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::copy(tail.begin(), tail.end(), buffer.begin());
    buffer[tail.size()] = '\n';
    ++file.line;
    if (head_length != 0) [[unlikely]] {
        // A view of the text's beginning, its length given: no terminating byte is read.
        put_line_head(file, {text.data(), head_length});  // NOLINT(bugprone-suspicious-stringview-data-usage)
    }
    if (!stream_write(file.stream, {buffer.data(), tail.size() + 1})) [[unlikely]] {
        line_refused();
    }
    file.col = 1;
}

[[gnu::always_inline]] inline void new_line(text_file& file, count spacing = 1)
{
    // No line end at all would still reset the column, and finalize would then leave a begun line open.
    if (spacing == 0) [[unlikely]] {
        spacing_out_of_range();
    }
    do {
        if (!stream_put_byte(file.stream, '\n')) [[unlikely]] {
            line_end_refused();
        }
        ++file.line;
    } while (--spacing != 0);
    file.col = 1;
}

// The file that the forms below write to; none is left once finalize has run.
[[gnu::always_inline]] inline text_file& current_output()
{
    if (current_out == nullptr) [[unlikely]] {
        no_current_output();
    }
    return *current_out;
}

// The forms that the script calls. With the step reports on, each names the
// line that called it, and how many writes it tries, before it writes (run/steps.h).
[[gnu::always_inline]] inline void put(steps::at<std::string_view> text)
{
    if constexpr (steps::reporting) {
        steps::writing("put", static_cast<std::string_view>(text).empty() ? 0 : 1, text);
    }
    put(current_output(), text);
}

[[gnu::always_inline]] inline void put_line(steps::at<std::string_view> text)
{
    if constexpr (steps::reporting) {
        steps::writing("put_line", static_cast<std::string_view>(text).size() > put_line_buffer_text ? 2 : 1, text);
    }
    put_line(current_output(), text);
}

[[gnu::always_inline]] inline void new_line(steps::at<count> spacing = 1)
{
    if constexpr (steps::reporting) {
        steps::writing("new_line", static_cast<unsigned long>(static_cast<count>(spacing)), spacing);
    }
    new_line(current_output(), spacing);
}

[[gnu::always_inline]] inline void put(steps::at<std::int32_t> item, int width, int base)
{
    if constexpr (steps::reporting) {
        steps::writing("put", 1, item);
    }
    put(current_output(), item, width, base);
}

}  // namespace console
