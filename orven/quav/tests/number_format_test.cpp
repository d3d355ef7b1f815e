/*
 * Checks orven_quav_format_number against a table of display mode, digit count, input value and
 * expected text, with one parameterized case per row and one case with a buffer that is too small.
 * Each row is formatted into a 96-byte buffer and compared as a C string. A failing row prints its
 * mode number, digits and value so it can be found in the table.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "orven/quav/core/number_format.h"
#include "orven/quav/core/state.h"

using namespace quav;

namespace {

// One table row: display mode, digit count, value to format and the exact text expected; text
// points at a string literal.
struct FormatCase {
    quav_disp_mode mode;
    int digits;
    double x;
    const char* text;
};

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, Text) {
    const FormatCase& c = GetParam();
    char buf[96];
    orven_quav_format_number(c.mode, c.digits, buf, sizeof buf, c.x);
    EXPECT_STREQ(buf, c.text) << static_cast<int>(c.mode) << "/" << c.digits << " " << c.x;
}

constexpr quav_disp_mode NORM = quav_disp_mode::QUAV_NORM, FIX = quav_disp_mode::QUAV_FIX,
                         SCI = quav_disp_mode::QUAV_SCI, ENG = quav_disp_mode::QUAV_ENG;
const double kInf = std::numeric_limits<double>::infinity();

// The rows pin the formatter's rules. NORM prints -0.0 as plain 0. FIX caps decimals at 9 (12
// gives 1.500000000) and treats -1 as no decimals. A FIX value that rounds to zero loses its minus
// sign. FIX switches to exponent form at 1e12, yet 999999999999.999 stays fixed. ENG exponents are
// multiples of three, so 0.00012345 becomes 123.450e-06, and rounding can carry into the next
// group, as 999.996 does.
INSTANTIATE_TEST_SUITE_P(Display, FormatTable, ::testing::Values(
    FormatCase{NORM, 4, 1234.5, "1234.5"},
    FormatCase{NORM, 4, 1e11, "1e+11"},
    FormatCase{NORM, 4, 0.000001, "1e-06"},
    FormatCase{NORM, 4, 0.0000001, "1e-07"},
    FormatCase{NORM, 4, 0.1 + 0.2, "0.3"},
    FormatCase{NORM, 4, 123456789012.5, "1.23456789e+11"},
    FormatCase{NORM, 4, -2.25e15, "-2.25e+15"},
    FormatCase{NORM, 4, 1.5e11, "1.5e+11"},
    FormatCase{NORM, 4, 0.0, "0"},
    FormatCase{NORM, 4, -0.0, "0"},
    FormatCase{FIX, 2, 999999999999.999, "1000000000000.00"},
    FormatCase{FIX, 2, 1e12, "1.00e+12"},
    FormatCase{FIX, 4, -0.00001, "0.0000"},
    FormatCase{FIX, 4, -0.0001, "-0.0001"},
    FormatCase{FIX, 2, 1234.5, "1234.50"},
    FormatCase{FIX, 12, 1.5, "1.500000000"},
    FormatCase{FIX, -1, 1.5, "2"},
    FormatCase{FIX, 4, 0.0, "0.0000"},
    FormatCase{SCI, 4, 0.0, "0.0000e+00"},
    FormatCase{SCI, 3, 12346, "1.235e+04"},
    FormatCase{SCI, 2, -0.0001, "-1.00e-04"},
    FormatCase{ENG, 4, 0.0, "0.0000e+00"},
    FormatCase{ENG, 2, 999.996, "1.00e+03"},
    FormatCase{ENG, 3, 0.00012345, "123.450e-06"},
    FormatCase{ENG, 4, 12340, "12.3400e+03"},
    FormatCase{ENG, 2, -0.0000015, "-1.50e-06"},
    FormatCase{ENG, 2, 5, "5.00e+00"},
    FormatCase{ENG, 1, 1e-300, "1.0e-300"},
    FormatCase{NORM, 4, kInf, "Inf"},
    FormatCase{FIX, 4, -kInf, "-Inf"},
    FormatCase{SCI, 4, std::nan(""), "NaN"}));

// A 5-byte buffer holds four characters plus the terminator, so 123.4567 is cut to 123. as
// snprintf would cut it.
TEST(Display, TruncatesLikeSnprintf) {
    char buf[5];
    orven_quav_format_number(quav_disp_mode::QUAV_FIX, 4, buf, sizeof buf, 123.4567);
    EXPECT_STREQ(buf, "123.");
}

}  // namespace
