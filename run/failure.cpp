#include "run/failure.h"

#include <cstdlib>
#include <cstring>

#include "run/last_chance_handler.h"

namespace run {

namespace {

exception_occurrence occurrence;
failure_handler active_handler = &last_chance_handler;

[[noreturn]] void propagate()
{
    active_handler(occurrence);
    // A handler that comes back has broken its contract; the raiser must not go on.
    std::abort();
}

std::string_view decimal_image(unsigned long value, char (&digits)[20])
{
    char* const end = digits + sizeof digits;
    char* first = end;
    do {
        *--first = static_cast<char>('0' + (value % 10));
        value /= 10;
    } while (value != 0);
    return {first, static_cast<std::size_t>(end - first)};
}

}  // namespace

void exception_occurrence::set_message(std::string_view text)
{
    length_ = 0;
    append(text);
}

void exception_occurrence::append(std::string_view text)
{
    const std::size_t count = text.size() < room() ? text.size() : room();
    if (count == 0) {
        return;  // an empty view may carry no pointer at all, which memmove must not see
    }
    // memmove: a re-raise hands this record its own message back.
    std::memmove(text_ + length_, text.data(), count);
    length_ += count;
}

failure_handler set_failure_handler(failure_handler handler)
{
    const failure_handler previous = active_handler;
    active_handler = handler;
    return previous;
}

const exception_occurrence& failure_in_flight()
{
    return occurrence;
}

void raise_exception(failure_kind kind, std::string_view message)
{
    occurrence.kind = kind;
    occurrence.set_message(message);
    propagate();
}

void raise_with_location_and_msg(failure_kind kind, std::string_view file, long line, std::string_view reason)
{
    occurrence.kind = kind;
    occurrence.set_message(file);
    if (line > 0) {
        char digits[20];
        const std::string_view number = decimal_image(static_cast<unsigned long>(line), digits);
        if (occurrence.room() >= 1 + number.size()) {
            occurrence.append(":");
            occurrence.append(number);
        }
    }
    // With no reason there is nothing for the space to separate.
    if (!reason.empty() && occurrence.room() >= 2) {
        occurrence.append(" ");
        occurrence.append(reason);
    }
    propagate();
}

}  // namespace run
