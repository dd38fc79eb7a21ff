#include "console/integer_image.h"

namespace console {

namespace {

char* put_digits(std::uint32_t magnitude, std::uint32_t base, char* end)
{
    do {
        *--end = "0123456789ABCDEF"[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    return end;
}

}  // namespace

std::string_view integer_image(std::int32_t item, int width, int base, field_buffer& buffer)
{
    char* const end = buffer.data() + buffer.size();
    // Unsigned negation keeps the most negative value's magnitude in range.
    const std::uint32_t magnitude =
        item < 0 ? 0U - static_cast<std::uint32_t>(item) : static_cast<std::uint32_t>(item);
    char* first = end;
    if (base == 10) {
        first = put_digits(magnitude, 10, first);
    } else {
        *--first = '#';
        first = put_digits(magnitude, static_cast<std::uint32_t>(base), first);
        *--first = '#';
        first = put_digits(static_cast<std::uint32_t>(base), 10, first);
    }
    if (item < 0) {
        *--first = '-';
    }
    char* const field = width > end - first ? end - width : first;
    while (first != field) {
        *--first = ' ';
    }
    return {field, static_cast<std::size_t>(end - field)};
}

}  // namespace console
