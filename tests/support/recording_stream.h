#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Stands in for the platform's streams in unit tests: records every call the
// writer makes and can refuse one of them.
namespace recording_stream {

enum class call_kind { write, put_byte, unbuffer };

struct call {
    std::FILE* stream;
    call_kind kind;
    std::string bytes;
};

std::vector<call>& calls();

// Bytes that each stream has taken, in call order.
std::string taken(std::FILE* stream);

// Refuse the write or byte call with this zero-based number among write and byte
// calls, and every later one when refuse_after is set. Resets with clear().
void refuse_from(std::size_t call_number, bool refuse_after);

// Hand every write and byte call on to the C library's stream as well, so that
// the real device can refuse it, or a signal end the process. Resets with clear().
void pass_to_platform(bool on);

void clear();

}  // namespace recording_stream
