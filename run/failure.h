#pragma once

#include <cstddef>
#include <string_view>

#include "run/steps.h"

namespace run {

enum class failure_kind { constraint_error, storage_error, device_error, program_error };

// The failure in flight. There is one per process and it lives in static
// storage, so raising and reporting never need the heap.
class exception_occurrence {
public:
    static constexpr std::size_t max_message_length = 200;

    failure_kind kind = failure_kind::program_error;

    [[nodiscard]] std::string_view message() const { return {text_, length_}; }
    void set_message(std::string_view text);
    void append(std::string_view text);
    [[nodiscard]] std::size_t room() const { return max_message_length - length_; }

private:
    char text_[max_message_length] = {};
    std::size_t length_ = 0;
};

// A handler takes over the failure in flight and never returns to the raiser.
using failure_handler = void (*)(const exception_occurrence&);

// Installs the handler that the next raise goes to and returns the one it replaces.
failure_handler set_failure_handler(failure_handler handler);

[[nodiscard]] const exception_occurrence& failure_in_flight();

// Kept out of line: a raise is the cold path, and callers that the compiler
// flattens should not carry a copy of it at every check.
[[noreturn, gnu::noinline, gnu::cold]] void raise_exception(failure_kind kind, std::string_view message);
[[noreturn, gnu::noinline, gnu::cold]] void raise_with_location_and_msg(failure_kind kind, std::string_view file,
                                                                        long line, std::string_view reason);

// Base name of a source path without its extension; either separator counts,
// so a Windows build names its files as this one does.
[[nodiscard]] constexpr std::string_view source_base_name(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    const std::size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && dot != 0) {
        path.remove_suffix(path.size() - dot);
    }
    return path;
}

// The defaults are filled in where the call stands, so the message names the raising line.
[[noreturn]] inline void raise_here(failure_kind kind, std::string_view reason = {},
                                    const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    if constexpr (steps::reporting) {
        steps::raised(kind, file, line);
    }
    raise_with_location_and_msg(kind, source_base_name(file), line, reason);
}

}  // namespace run
