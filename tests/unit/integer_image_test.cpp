/*
 * Compares the text that console::integer_image builds for 32-bit integers with the exact field
 * expected, blanks included. One parameterised test does the comparing, and three suites feed it:
 * plain decimal values, decimal values around powers of 100, and values in other bases. All of
 * them share case_name, which makes each test's name from the inputs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "console/integer_image.h"

namespace {

// The width is a minimum, never a limit: 12345 in width 3 still gives all five digits, and width 0
// gives no padding.
struct image_case {
    std::int32_t item;
    int width;
    int base;
    std::string field;
};

// The magnitude of this value, 2147483648, does not fit in 32 signed bits, so it catches a plain
// negation.
constexpr std::int32_t most_negative = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();

class integer_image_table : public testing::TestWithParam<image_case> {};

// Test names may not hold a minus sign, so -5 in width 11 and base 10 becomes
// "minus_5_width_11_base_10". The value is widened before it is negated because the most negative
// one would overflow. The expected field is not in the name, so a suite must not repeat the same
// item, width and base.
std::string case_name(const testing::TestParamInfo<image_case>& p)
{
    const std::string item = p.param.item < 0 ? "minus_" + std::to_string(-static_cast<long long>(p.param.item))
                                              : std::to_string(p.param.item);
    return item + "_width_" + std::to_string(p.param.width) + "_base_" + std::to_string(p.param.base);
}

// The buffer holds other bytes beforehand, as a stack would: every byte of the field must come from the image.
TEST_P(integer_image_table, builds_the_field)
{
    const image_case& c = GetParam();
    console::field_buffer buffer;
    buffer.fill('*');
    EXPECT_EQ(std::string(console::integer_image(c.item, c.width, c.base, buffer)), c.field);
}

// In width 255 the ten digits of 1000000000 follow 245 blanks.
INSTANTIATE_TEST_SUITE_P(
    decimal, integer_image_table,
    testing::Values(image_case{14, 11, 10, "         14"}, image_case{-5, 11, 10, "         -5"},
                    image_case{0, 11, 10, "          0"}, image_case{largest, 11, 10, " 2147483647"},
                    image_case{most_negative, 11, 10, "-2147483648"}, image_case{-5, 0, 10, "-5"},
                    image_case{12345, 3, 10, "12345"}, image_case{0, 0, 10, "0"}, image_case{7, 1, 10, "7"},
                    image_case{-1, 2, 10, "-1"}, image_case{1000000000, 255, 10, std::string(245, ' ') + "1000000000"},
                    // Widths 16 and 17 stand on either side of the two ways a field is padded.
                    image_case{14, 16, 10, "              14"}, image_case{-5, 17, 10, "               -5"},
                    image_case{most_negative, 16, 10, "     -2147483648"},
                    image_case{largest, 17, 10, "       2147483647"}),
    case_name);

// Values whose magnitude is exactly 100 at some step of the two-digit loop, and their
// neighbours: that step must still be taken, or the pair table is read past its end.
INSTANTIATE_TEST_SUITE_P(
    decimal_by_powers_of_100, integer_image_table,
    testing::Values(image_case{99, 11, 10, "         99"}, image_case{100, 11, 10, "        100"},
                    image_case{101, 0, 10, "101"}, image_case{-100, 3, 10, "-100"}, image_case{9999, 4, 10, "9999"},
                    image_case{10000, 11, 10, "      10000"}, image_case{10099, 0, 10, "10099"},
                    image_case{-10099, 17, 10, "           -10099"}, image_case{999999, 11, 10, "     999999"},
                    image_case{1000000, 7, 10, "1000000"}, image_case{1009999, 16, 10, "         1009999"},
                    image_case{99999999, 0, 10, "99999999"}, image_case{100000000, 11, 10, "  100000000"},
                    image_case{-100999999, 0, 10, "-100999999"}),
    case_name);

// The sign stands before the base, and the base and both # marks count towards the width:
// "-8#100#" has 7 characters, so width 8 adds one blank. Digits above 9 are capital letters, as in
// 35 = 2 * 12 + 11, written "12#2B#". The most negative value in base 2 gives the longest image,
// 36 characters. The last rows fill or overrun widths 16 and 17: "-7#104134211162#" is exactly 16
// long, and the base 5 image of the largest value is 17.
INSTANTIATE_TEST_SUITE_P(
    based, integer_image_table,
    testing::Values(image_case{5, 0, 2, "2#101#"}, image_case{-5, 0, 2, "-2#101#"},
                    image_case{most_negative, 0, 2, "-2#10000000000000000000000000000000#"},
                    image_case{largest, 0, 2, "2#1111111111111111111111111111111#"}, image_case{8, 0, 8, "8#10#"},
                    image_case{-64, 8, 8, " -8#100#"}, image_case{255, 0, 16, "16#FF#"},
                    image_case{-255, 9, 16, "  -16#FF#"}, image_case{most_negative, 0, 16, "-16#80000000#"},
                    image_case{largest, 14, 16, "  16#7FFFFFFF#"}, image_case{0, 0, 16, "16#0#"},
                    image_case{-12, 0, 3, "-3#110#"}, image_case{35, 6, 12, "12#2B#"},
                    image_case{255, 16, 16, "          16#FF#"}, image_case{-255, 17, 16, "          -16#FF#"},
                    image_case{most_negative, 16, 7, "-7#104134211162#"},
                    image_case{largest, 16, 5, "5#13344223434042#"}, image_case{largest, 17, 5, "5#13344223434042#"},
                    image_case{most_negative, 17, 5, "-5#13344223434043#"}),
    case_name);

}  // namespace
