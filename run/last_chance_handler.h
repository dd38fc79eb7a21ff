#pragma once

#include <string_view>

#include "run/failure.h"

namespace run {

// Where every failure ends: shut down, one report line on standard error, status 1.
[[noreturn]] void last_chance_handler(const exception_occurrence& failure);

[[nodiscard]] std::string_view printed_name(failure_kind kind);

// Character by character, straight to the C library: the console writer is
// closed by now and may itself be what failed.
void to_stderr(std::string_view text);

[[noreturn]] void unhandled_terminate();

}  // namespace run
