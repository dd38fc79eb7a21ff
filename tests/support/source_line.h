#pragma once

#include <string_view>

// Where in the program's sources a statement stands, so that tests can name the
// line a report must point at without writing the number down.
namespace source_line {

// The number of the first line at or after the first line holding anchor (any
// line when anchor is empty) in the source file at path, relative to the
// source tree, that holds needle; 0 when there is none.
long line_of(std::string_view path, std::string_view anchor, std::string_view needle);

}  // namespace source_line
