#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace console {

inline constexpr int max_field_width = 255;

using field_buffer = std::array<char, max_field_width>;

// The field for item: decimal, or base#digits# for any other base, right-aligned
// in width characters and never cut. Built at the end of buffer; the view points into it.
[[nodiscard]] std::string_view integer_image(std::int32_t item, int width, int base, field_buffer& buffer);

}  // namespace console
