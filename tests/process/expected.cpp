/*
 * Works out which programs the tests start and what output to hold them to. Settings come from
 * environment variables read at each call, with the build's own macros used where no outside
 * program is named. Expected text is built with plain \n line ends, which with_line_ends turns
 * into the platform's bytes before a comparison.
 */
#include "tests/process/expected.h"

#include <cstdlib>
#include <stdexcept>

namespace expected {

namespace {

std::string environment_or(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so an empty value still gives the fallback.
    return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

process::command program()
{
    return {environment_or("KELBO12_LAUNCHER", ""), environment_or("KELBO12_PROGRAM", KELBO12_DEFAULT_PROGRAM)};
}

process::command fault_program()
{
    return {environment_or("KELBO12_LAUNCHER", ""),
            environment_or("KELBO12_FAULT_PROGRAM", KELBO12_DEFAULT_FAULT_PROGRAM)};
}

std::string error_writer()
{
    if (!environment_or("KELBO12_PROGRAM", "").empty()) {
        return environment_or("KELBO12_ERROR_WRITER", "");
    }
    return KELBO12_DEFAULT_ERROR_WRITER;
}

bool posix_writes()
{
    if (!environment_or("KELBO12_PROGRAM", "").empty()) {
        return environment_or("KELBO12_POSIX_WRITES", "") == "1";
    }
    return KELBO12_POSIX_WRITES;
}

bool allocation_guarded()
{
    // A fault build named from outside says through KELBO12_FAULT_GUARDED whether it carries the guard.
    if (!environment_or("KELBO12_FAULT_PROGRAM", "").empty()) {
        return environment_or("KELBO12_FAULT_GUARDED", "") == "1";
    }
    return KELBO12_ALLOCATION_GUARD;
}

std::string why_the_programs_cannot_run()
{
    const std::string probe = environment_or("KELBO12_PROBE", "");
    if (probe.empty()) {
        return "";
    }
    const process::outcome run = process::run({"", probe}, {});
    // A probe ended by a signal has no exit status, which is unequal to 0 and so counts as a
    // failed probe.
    if (run.exit_status == 0) {
        return "";
    }
    return run.out.empty() ? probe + " found that the programs cannot run here" : run.out;
}

bool crlf()
{
    return environment_or("KELBO12_LINE_END", "lf") == "crlf";
}

signal_handling signals()
{
    const std::string setting = environment_or("KELBO12_SIGNALS", "");
    if (setting == "none") {
        return signal_handling::none;
    }
    if (setting == "runtime_default") {
        return signal_handling::runtime_default;
    }
    // A misspelt setting would otherwise hold a row to a native program's signals.
    if (!setting.empty()) {
        throw std::invalid_argument("KELBO12_SIGNALS is none, runtime_default or unset, not " + setting);
    }
    return signal_handling::program;
}

bool closed_stream_becomes_null_device()
{
    return environment_or("KELBO12_CLOSED_STREAM", "") == "null_device";
}

bool console_host()
{
    return environment_or("KELBO12_CONSOLE_HOST", "") == "1";
}

std::string with_line_ends(std::string_view text)
{
    const bool two_bytes = crlf();
    std::string bytes;
    for (const char c : text) {
        if (c == '\n' && two_bytes) {
            // Text converted twice would get a second 13 at each line end, so callers pass plain
            // \n text.
            bytes += '\r';
        }
        bytes += c;
    }
    return bytes;
}

std::string transcript()
{
    return process::read_file(KELBO12_SOURCE_DIR "/tests/fixtures/transcript.txt");
}

std::string lines(std::size_t n)
{
    const std::string all = transcript();
    std::size_t end = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // end moves to just past each line end, so lines(0) is empty. n must not exceed the
        // transcript's line ends: find would give npos, and adding 1 would wrap end to 0.
        end = all.find('\n', end) + 1;
    }
    return all.substr(0, end);
}

std::string field(int value)
{
    const std::string digits = std::to_string(value);
    // 14 gets nine spaces before it. The longest 32-bit int, -2147483648, has exactly 11
    // characters, so the subtraction cannot go below 0.
    return std::string(11 - digits.size(), ' ') + digits;
}

std::string report(std::string_view printed_name, std::string_view message)
{
    std::string line = "\nraised " + std::string(printed_name);
    if (!message.empty()) {
        line += " : " + std::string(message);
    }
    return line + "\n";
}

}  // namespace expected
