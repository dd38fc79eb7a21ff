/*
 * Finds the source lines that reports must name from pieces of the source text handed to
 * expected::line_of, so that no line number is kept here; writer_at then puts such a number into
 * the form that the tests compare.
 */
#pragma once

#include "tests/process/expected.h"

// Where in the sources each report must point.
namespace source_lines {

inline long put_text_refusal()
{
    return expected::line_of("console/writer.cpp", "void put(text_file& file, std::string_view text)",
                             "raise_here(failure_kind::device_error)");
}

inline long put_line_refusal()
{
    return expected::line_of("console/writer.cpp", "stream_write(file.stream, {buffer.data()",
                             "raise_here(failure_kind::device_error)");
}

inline long new_line_refusal()
{
    return expected::line_of("console/writer.cpp", "void new_line(text_file& file",
                             "raise_here(failure_kind::device_error)");
}

// The last text passed here is also contained in the one that walk_step_check passes, so keep both
// in mind when editing either.
inline long walk_end_check()
{
    return expected::line_of("demo/kelbo12.cpp", "void list_walk", "access_check(");
}

inline long walk_step_check()
{
    return expected::line_of("demo/kelbo12.cpp", "void list_walk", "put_value(*access_check(");
}

inline long insertion_check()
{
    return expected::line_of("demo/kelbo12.cpp", "void kelbo12()", "access_check(head)");
}

inline std::string writer_at(long line)
{
    return "writer:" + std::to_string(line);
}

}  // namespace source_lines
