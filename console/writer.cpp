#include "console/writer.h"

#include <algorithm>
#include <array>

#include "console/integer_image.h"
#include "console/platform_stream.h"
#include "run/failure.h"

namespace console {

text_file standard_in;
text_file standard_out;
text_file standard_err;

text_file* current_out = nullptr;
text_file* open_files = nullptr;

int default_width = 11;
int default_base = 10;

namespace {

// Every refusal is raised where it is detected, so the report names that line.
using run::failure_kind;
using run::raise_here;

constexpr std::size_t put_line_buffer_text = 512;

void open_standard(text_file& file, std::FILE* stream, file_mode mode)
{
    file = text_file{.stream = stream, .mode = mode, .is_system_file = true, .page = 1, .line = 1, .col = 1,
                     .next_open = open_files};
    open_files = &file;
}

void close(text_file& file)
{
    if (current_out == &file) {
        current_out = nullptr;
    }
    if (file.mode == file_mode::out && file.col != 1) {
        new_line(file, 1);
    }
    open_files = file.next_open;
    file.next_open = nullptr;
}

}  // namespace

void open_standard_files()
{
    open_files = nullptr;
    open_standard(standard_in, stdin, file_mode::in);
    open_standard(standard_out, stdout, file_mode::out);
    open_standard(standard_err, stderr, file_mode::out);
    current_out = &standard_out;
    stream_unbuffer(stdout);
    stream_unbuffer(stderr);
}

void finalize()
{
    while (open_files != nullptr) {
        close(*open_files);
    }
}

text_file& current_output()
{
    // After finalize there is no current output left to write to.
    if (current_out == nullptr) [[unlikely]] {
        raise_here(failure_kind::constraint_error, "access check failed");
    }
    return *current_out;
}

void put(text_file& file, std::string_view text)
{
    if (text.empty()) {
        return;
    }
    if (!stream_write(file.stream, text)) {
        raise_here(failure_kind::device_error);
    }
    file.col += text.size();
}

void put_line(text_file& file, std::string_view text)
{
    // Text and line end leave in one write; only a text too long for the
    // buffer sends its beginning ahead on its own.
    std::array<char, put_line_buffer_text + 1> buffer;
    const std::size_t head_length = text.size() > put_line_buffer_text ? text.size() - put_line_buffer_text : 0;
    const std::string_view head{text.data(), head_length};
    const std::string_view tail{text.data() + head_length, text.size() - head_length};
    std::copy(tail.begin(), tail.end(), buffer.begin());
    buffer[tail.size()] = '\n';
    ++file.line;
    if (!head.empty() && !stream_write(file.stream, head)) {
        raise_here(failure_kind::device_error);
    }
    if (!stream_write(file.stream, {buffer.data(), tail.size() + 1})) {
        raise_here(failure_kind::device_error);
    }
    file.col = 1;
}

void new_line(text_file& file, count spacing)
{
    // No line end at all would still reset the column, and finalize would then leave a begun line open.
    if (spacing == 0) {
        raise_here(failure_kind::constraint_error, "range check failed");
    }
    for (; spacing != 0; --spacing) {
        if (!stream_put_byte(file.stream, '\n')) {
            raise_here(failure_kind::device_error);
        }
        ++file.line;
    }
    file.col = 1;
}

void put(text_file& file, std::int32_t item, int width, int base)
{
    // Out of range, a width would overrun the field buffer and a base would divide by zero.
    if (width < 0 || width > max_field_width || base < 2 || base > 16) {
        raise_here(failure_kind::constraint_error, "range check failed");
    }
    field_buffer buffer;
    put(file, integer_image(item, width, base, buffer));
}

}  // namespace console
