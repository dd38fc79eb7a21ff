/*
 * Keeps an integer's digits as characters near the right end of a fixed buffer and turns them like
 * an odometer. A start value is split by subtracting powers of the base; counting then changes
 * digits in place, and decorate runs again only when their number changes. It reads value_ just
 * for the sign, so step can raise value_ after the count.
 */
#include "tests/support/counted_field.h"

namespace reference {

namespace {

constexpr std::string_view digit_characters = "0123456789ABCDEF";

// Base 2 to 16 in decimal, as a reader writes it, index 0 for base 2.
constexpr std::array<std::string_view, 15> base_marks = {"2",  "3",  "4",  "5",  "6",  "7",  "8", "9",
                                                         "10", "11", "12", "13", "14", "15", "16"};

}  // namespace

// The at calls throw std::out_of_range for a base outside 2 to 16.
counted_field::counted_field(int base)
    : base_(base),
      top_digit_(digit_characters.at(static_cast<std::size_t>(base - 1))),
      base_mark_(base_marks.at(static_cast<std::size_t>(base - 2))),
      // Any base but 10 closes its digits with a mark.
      digits_end_(base == 10 ? capacity : capacity - 1)
{
    start_at(0);
}

void counted_field::start_at(std::int64_t value)
{
    value_ = value;
    // decorate blanks a single cell, so a longer earlier image must be cleared here.
    chars_.fill(' ');
    if (base_ != 10) {
        chars_.back() = '#';
    }
    std::uint64_t magnitude = value < 0 ? static_cast<std::uint64_t>(-value) : static_cast<std::uint64_t>(value);
    const auto base = static_cast<std::uint64_t>(base_);
    std::array<std::uint64_t, 33> powers{1};
    std::size_t highest = 0;
    // For 255 in base 16 this stops with highest at 1: two digits, starting at 253.
    while (powers.at(highest) * base <= magnitude) {
        powers.at(highest + 1) = powers.at(highest) * base;
        ++highest;
    }
    first_digit_ = digits_end_ - highest - 1;
    std::size_t at = first_digit_;
    for (std::size_t place = highest + 1; place-- != 0;) {
        std::size_t digit = 0;
        while (magnitude >= powers.at(place)) {
            magnitude -= powers.at(place);
            ++digit;
        }
        chars_.at(at++) = digit_characters.at(digit);
    }
    decorate();
}

void counted_field::count_up()
{
    std::size_t at = digits_end_;
    while (true) {
        --at;
        if (at < first_digit_) {
            // 999 has become 000 by now; this 1 makes it 1000.
            chars_[at] = '1';
            first_digit_ = at;
            decorate();
            return;
        }
        if (chars_[at] != top_digit_) {
            chars_[at] = following(chars_[at]);
            return;
        }
        chars_[at] = '0';
    }
}

void counted_field::count_down()
{
    std::size_t at = digits_end_;
    // step sends -1 to start_at, so some digit here is not 0 and ends the borrow.
    while (chars_[--at] == '0') {
        chars_[at] = top_digit_;
    }
    chars_[at] = preceding(chars_[at]);
    // 100 became 099: the leading 0 is dropped and the marks move right over it.
    if (chars_[first_digit_] == '0' && first_digit_ + 1 < digits_end_) {
        ++first_digit_;
        decorate();
    }
}

void counted_field::decorate()
{
    std::size_t at = first_digit_;
    if (base_ != 10) {
        chars_.at(--at) = '#';
        at -= base_mark_.size();
        std::copy(base_mark_.begin(), base_mark_.end(), chars_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (value_ < 0) {
        chars_.at(--at) = '-';
    }
    image_start_ = at;
    // Wipes the leftmost character of the old image when it has just shrunk by a digit.
    chars_.at(at - 1) = ' ';
}

}  // namespace reference
