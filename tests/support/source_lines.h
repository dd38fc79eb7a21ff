#pragma once

#include <string>

#include "tests/support/source_line.h"

// Where in the sources each report must point.
namespace source_lines {

inline long put_text_refusal()
{
    return source_line::line_of("console/writer.cpp", "void text_refused()", "raise_here(failure_kind::device_error)");
}

inline long put_line_refusal()
{
    return source_line::line_of("console/writer.cpp", "void line_refused()", "raise_here(failure_kind::device_error)");
}

// The part of a long put_line that goes out ahead of the buffered rest.
inline long put_line_head_refusal()
{
    return source_line::line_of("console/writer.cpp", "void put_line_head(", "raise_here(failure_kind::device_error)");
}

inline long new_line_refusal()
{
    return source_line::line_of("console/writer.cpp", "void line_end_refused()",
                                "raise_here(failure_kind::device_error)");
}

// Each walk's checks: whether there is a next cell, and the cell stepped to.
// The first walk comes before the insertion, the second after it.
inline long first_walk_end_check()
{
    return source_line::line_of("demo/kelbo12.cpp", "void kelbo12()", "access_check(current)->next");
}

inline long first_walk_step_check()
{
    return source_line::line_of("demo/kelbo12.cpp", "void kelbo12()", "put_value(*access_check(current))");
}

inline long insertion_check()
{
    return source_line::line_of("demo/kelbo12.cpp", "void kelbo12()", "access_check(head)");
}

inline long second_walk_end_check()
{
    return source_line::line_of("demo/kelbo12.cpp", "access_check(head)", "access_check(current)->next");
}

inline long second_walk_step_check()
{
    return source_line::line_of("demo/kelbo12.cpp", "access_check(head)", "put_value(*access_check(current))");
}

inline std::string writer_at(long line)
{
    return "writer:" + std::to_string(line);
}

}  // namespace source_lines
