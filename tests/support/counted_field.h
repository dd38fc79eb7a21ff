#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A second writer of the integer field, to hold integer_image to. It shares
// none of that function's arithmetic: the digits of the magnitude are kept as
// characters and counted one value at a time, as an odometer turns them, and
// the sign, the base's marks and the padding are laid around them apart.
namespace reference {

class counted_field {
public:
    explicit counted_field(int base);

    // The one place that finds digits for a value at once, by taking away
    // powers of the base; from there step counts.
    void start_at(std::int64_t value);

    // On to the next value up: the magnitude counts down below zero and up above it.
    void step()
    {
        // Nine steps in ten in base 10 turn the last digit alone.
        char& last = chars_[digits_end_ - 1];
        if (value_ >= 0 && last != top_digit_) {
            last = following(last);
            ++value_;
            return;
        }
        if (value_ == -1) {
            start_at(0);
            return;
        }
        if (value_ < 0) {
            count_down();
        } else {
            count_up();
        }
        ++value_;
    }

    [[nodiscard]] std::int64_t value() const { return value_; }

    // The field at width; everything left of the image is kept as spaces.
    [[nodiscard]] std::string_view image(int width) const
    {
        const std::size_t length = std::max(capacity - image_start_, static_cast<std::size_t>(width));
        return {chars_.data() + capacity - length, length};
    }

private:
    // The widest field, 255, and a space left of it.
    static constexpr std::size_t capacity = 256;

    static char following(char digit) { return digit == '9' ? 'A' : static_cast<char>(digit + 1); }
    static char preceding(char digit) { return digit == 'A' ? '9' : static_cast<char>(digit - 1); }

    void count_up();
    void count_down();
    // Lays the marks and the sign left of the digits, and a space left of those.
    void decorate();

    int base_;
    char top_digit_;
    std::string_view base_mark_;
    std::size_t digits_end_;
    std::size_t first_digit_ = 0;
    std::size_t image_start_ = 0;
    std::int64_t value_ = 0;
    std::array<char, capacity> chars_{};
};

}  // namespace reference
