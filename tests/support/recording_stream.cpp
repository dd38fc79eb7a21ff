/*
 * Defines the console's stream functions so that their calls land in a list in memory. Writes and
 * single bytes pass through accept, which numbers each call, decides whether to refuse it and
 * records it only when taken; unbuffering is recorded directly and uses up no number. The list and
 * the settings are shared by the whole process until clear resets them.
 */
#include "tests/support/recording_stream.h"

#include <limits>

#include "console/platform_stream.h"

namespace recording_stream {

namespace {

std::vector<call> recorded;
std::size_t output_calls = 0;
std::size_t first_refused = std::numeric_limits<std::size_t>::max();
bool refusing_after = false;
bool passing_on = false;

bool platform_takes(std::FILE* stream, call_kind kind, std::string_view bytes)
{
    if (kind == call_kind::put_byte) {
        return std::fputc(static_cast<unsigned char>(bytes.front()), stream) != EOF;
    }
    // The bytes go as one item, so a partial write counts as refused.
    return std::fwrite(bytes.data(), bytes.size(), 1, stream) == 1;
}

// Out of line: the script under test may be flattened, and this stand-in is no part of it.
[[gnu::noinline]] bool accept(std::FILE* stream, call_kind kind, std::string_view bytes)
{
    // Refused calls use up a number too: with 1 refused alone, calls 0 and 2 are still taken.
    const std::size_t number = output_calls++;
    // A call refused by its number never reaches the platform, as the tests stop at the first that
    // holds.
    const bool refused = number == first_refused || (refusing_after && number > first_refused) ||
                         (passing_on && !platform_takes(stream, kind, bytes));
    if (!refused) {
        recorded.push_back({stream, kind, std::string(bytes)});
    }
    return !refused;
}

}  // namespace

std::vector<call>& calls()
{
    return recorded;
}

std::string taken(std::FILE* stream)
{
    std::string bytes;
    for (const call& c : recorded) {
        if (c.stream == stream) {
            bytes += c.bytes;
        }
    }
    return bytes;
}

// Numbers run from the last clear, not from this call.
void refuse_from(std::size_t call_number, bool refuse_after)
{
    first_refused = call_number;
    refusing_after = refuse_after;
}

void pass_to_platform(bool on)
{
    passing_on = on;
}

void clear()
{
    recorded.clear();
    output_calls = 0;
    first_refused = std::numeric_limits<std::size_t>::max();
    refusing_after = false;
    passing_on = false;
}

}  // namespace recording_stream

namespace console {

bool stream_write(std::FILE* stream, std::string_view bytes)
{
    return recording_stream::accept(stream, recording_stream::call_kind::write, bytes);
}

bool stream_put_byte(std::FILE* stream, char byte)
{
    return recording_stream::accept(stream, recording_stream::call_kind::put_byte, {&byte, 1});
}

void stream_unbuffer(std::FILE* stream)
{
    recording_stream::calls().push_back({stream, recording_stream::call_kind::unbuffer, {}});
}

}  // namespace console
