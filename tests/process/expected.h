#pragma once

#include <string>
#include <string_view>

#include "tests/process/process_runner.h"

// What the tests expect of the program, and which program they run.
namespace expected {

// The production program, or the one named by KELBO12_PROGRAM (run through
// KELBO12_LAUNCHER when that is set, e.g. an emulator).
process::command program();
// The fault-injecting build, or the one named by KELBO12_FAULT_PROGRAM, run the same way.
process::command fault_program();

// Turns each line end into the bytes the platform under test writes for it
// (KELBO12_LINE_END=crlf for 13 10).
std::string with_line_ends(std::string_view text);

std::string transcript();

// The first n lines of the transcript, each with its line end.
std::string lines(std::size_t n);

// An 11-character integer field.
std::string field(int value);

std::string report(std::string_view printed_name, std::string_view message);

}  // namespace expected
