#pragma once

#include <string>
#include <string_view>

#include "tests/process/process_runner.h"

// What the tests expect of the program, and which program they run.
namespace expected {

// The production program, or the one named by KELBO12_PROGRAM, and the
// fault-injecting build, or the one named by KELBO12_FAULT_PROGRAM; both run
// through KELBO12_LAUNCHER when that is set, e.g. an emulator.
process::command program();
// The fault-injecting build, or the one named by KELBO12_FAULT_PROGRAM, run the same way.
process::command fault_program();

// The error writer built with the program under test: this build's, or the one
// named by KELBO12_ERROR_WRITER; empty for a program named from outside without one.
std::string error_writer();

// Whether the program under test hands its bytes to the system's write itself
// rather than to the C library's streams. A program named from outside says so
// through KELBO12_POSIX_WRITES=1.
bool posix_writes();

// Whether the fault build under test refuses the heap on the failure road
// (the allocation guard of this host's own fault build).
bool allocation_guarded();

// Empty when the programs under test can run on this machine; otherwise why
// not, as told by the program that KELBO12_PROBE names.
std::string why_the_programs_cannot_run();

// Whether the platform under test writes each line end as 13 10 (KELBO12_LINE_END=crlf).
bool crlf();

// What meets a signal sent to the program under test, such as SIGPIPE at a
// write to a pipe whose reader has gone:
// - program: the program's own handling (a native program, which ignores
//   SIGPIPE once it reports a failure);
// - none (KELBO12_SIGNALS=none): nothing, as the platform has no signals and
//   its runtime ignores them, so the write is refused (WASI under Node);
// - runtime_default (KELBO12_SIGNALS=runtime_default): the native process of
//   the runtime that runs the program, whose signals stay at their defaults,
//   while the program has none to change them (WASI under WasmEdge).
enum class signal_handling { program, none, runtime_default };
signal_handling signals();

// Whether a closed standard stream reaches the program as the null device,
// opened there by the runtime that starts it (KELBO12_CLOSED_STREAM=null_device).
bool closed_stream_becomes_null_device();

// Whether a console host stands between the program under test and a terminal,
// rendering what the program writes to the console (KELBO12_CONSOLE_HOST=1).
bool console_host();

// Turns each line end into the bytes the platform under test writes for it.
std::string with_line_ends(std::string_view text);

std::string transcript();

// The first n lines of the transcript, each with its line end.
std::string lines(std::size_t n);

// An 11-character integer field.
std::string field(int value);

std::string report(std::string_view printed_name, std::string_view message);

}  // namespace expected
