#include "console/integer_image.h"

#include <cstring>

namespace console {

namespace {

// Fields this narrow, the usual kind, are padded in advance with one block of
// spaces whose right end the digits then overwrite.
constexpr int padded_in_advance = 16;

// Two decimal digits at a time: one division by 100 and one table read per pair.
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* put_decimal(std::uint32_t magnitude, char* end)
{
    while (magnitude >= 100) {
        const std::uint32_t pair = magnitude % 100;
        magnitude /= 100;
        end -= 2;
        std::memcpy(end, digit_pairs + (2 * std::size_t{pair}), 2);
    }
    if (magnitude >= 10) {
        end -= 2;
        std::memcpy(end, digit_pairs + (2 * std::size_t{magnitude}), 2);
    } else {
        *--end = static_cast<char>('0' + magnitude);
    }
    return end;
}

char* put_digits(std::uint32_t magnitude, std::uint32_t base, char* end)
{
    do {
        *--end = "0123456789ABCDEF"[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    return end;
}

}  // namespace

// Item, width and base are in the order of the writer's integer put, whose callers name each.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::string_view integer_image(std::int32_t item, int width, int base, field_buffer& buffer)
{
    char* const end = buffer.data() + buffer.size();
    if (width <= padded_in_advance) {
        std::memset(end - padded_in_advance, ' ', padded_in_advance);
    }
    // Unsigned negation keeps the most negative value's magnitude in range.
    const std::uint32_t magnitude = item < 0 ? 0U - static_cast<std::uint32_t>(item) : static_cast<std::uint32_t>(item);
    char* first = end;
    if (base == 10) {
        first = put_decimal(magnitude, first);
    } else {
        *--first = '#';
        first = put_digits(magnitude, static_cast<std::uint32_t>(base), first);
        *--first = '#';
        first = put_decimal(static_cast<std::uint32_t>(base), first);
    }
    if (item < 0) {
        *--first = '-';
    }
    const int length = static_cast<int>(end - first);
    if (width > length) {
        if (width > padded_in_advance) {
            std::memset(end - width, ' ', static_cast<std::size_t>(width - length));
        }
        first = end - width;
    }
    return {first, static_cast<std::size_t>(end - first)};
}

}  // namespace console
