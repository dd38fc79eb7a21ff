#include "console/writer.h"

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

using run::failure_kind;
using run::raise_here;

void open_standard(text_file& file, std::FILE* stream, file_mode mode)
{
    // The record's defaults make it a system file at page 1, line 1, column 1.
    file = text_file{.stream = stream, .mode = mode, .next_open = open_files};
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
    // Its one caller, shut_down, reports its entry: a report here would move the lines that the failures name.
    while (open_files != nullptr) {
        close(*open_files);
    }
}

void text_refused()
{
    raise_here(failure_kind::device_error);
}

void line_refused()
{
    raise_here(failure_kind::device_error);
}

void line_end_refused()
{
    raise_here(failure_kind::device_error);
}

void no_current_output()
{
    raise_here(failure_kind::constraint_error, "access check failed");
}

void spacing_out_of_range()
{
    raise_here(failure_kind::constraint_error, "range check failed");
}

// The head's refusal is raised on a line of its own, apart from the tail's, so
// that a report tells which of the line's two writes the system refused.
void put_line_head(text_file& file, std::string_view head)
{
    if (!stream_write(file.stream, head)) {
        raise_here(failure_kind::device_error);
    }
}

void put(text_file& file, std::int32_t item, int width, int base)
{
    // Out of range, a width would overrun the field buffer and a base would divide by zero.
    if (width < 0 || width > max_field_width || base < 2 || base > 16) [[unlikely]] {
        raise_here(failure_kind::constraint_error, "range check failed");
    }
    field_buffer buffer;
    put(file, integer_image(item, width, base, buffer));
}

}  // namespace console
