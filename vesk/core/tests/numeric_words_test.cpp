// Arithmetic, mathematics and comparison words: results at the int64 limits
// (no wrap-around, doubles beyond), floored divmod, shifts past the word
// size, repetition of strings and Q-forms, and the exact error texts with
// what each failure leaves on the stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vesk/core/tests/vm_harness.h"

namespace {

using vesk::testing::Case;
using vesk::testing::expect_cases;

// Expected error texts, compared whole against what each failing case reports; every case gives
// its program, the stack it must leave as printed, and the error text, empty where the run
// succeeds.
constexpr const char* kAdd = "+ expects numbers, strings, or Q-forms of matching types";
constexpr const char* kSub = "- expects two numbers";
constexpr const char* kMul = "* expects numbers or sequence/integer repeat";
constexpr const char* kDiv = "/ expects two numbers";
constexpr const char* kDivmod = "divmod expects two numbers";
constexpr const char* kPow = "^ expects two numbers";
constexpr const char* kZero = "division by zero";
// Raised whenever a word finds fewer operands than it takes; the cases show nothing is left on the
// stack afterwards.
constexpr const char* kUnder = "stack underflow";
// A repeat whose size cannot be represented fails with this text before any allocation, for
// example "abcd" times 2^62 is 2^64 characters.
constexpr const char* kTooLarge = "* repeat result too large";

// Integer sums that leave the int64 range become doubles instead of wrapping: 9223372036854775807
// + 1 prints as 9.22337203685478e+18, while -9223372036854775808 + 1 stays an exact integer.
TEST(NumericWords, AddSubtract) {
    // Any double operand makes the result a double (1 + 2.0 gives 3.0); strings and Q-forms join
    // only with their own kind, and a failed type check leaves the stack empty.
    expect_cases({
        {"1 2 +", "3", ""},
        {"9223372036854775807 1 +", "9.22337203685478e+18", ""},
        {"-9223372036854775808 -1 +", "-9.22337203685478e+18", ""},
        {"-9223372036854775808 1 +", "-9223372036854775807", ""},
        {"9223372036854775806 1 +", "9223372036854775807", ""},
        {"1 2.0 +", "3.0", ""},
        {"1.5 2 +", "3.5", ""},
        {"0.5 0.25 +", "0.75", ""},
        {R"("ab" "cd" +)", R"("abcd")", ""},
        {R"("" "" +)", R"("")", ""},
        {"[1] [2] +", "[ 1 2 ]", ""},
        {"[] [] +", "[]", ""},
        {"[1 2] [] +", "[ 1 2 ]", ""},
        {R"("a" 1 +)", "", kAdd},
        {R"(1 "a" +)", "", kAdd},
        {R"([1] "a" +)", "", kAdd},
        {"[1] 1 +", "", kAdd},
        {"mnew mnew +", "", kAdd},
        {"7 1 +", "8", ""},
        {"5 3 -", "2", ""},
        {"-9223372036854775808 1 -", "-9.22337203685478e+18", ""},
        {"9223372036854775807 -1 -", "9.22337203685478e+18", ""},
        {"0 -9223372036854775808 -", "9.22337203685478e+18", ""},
        {"-9223372036854775807 1 -", "-9223372036854775808", ""},
        {"1 0.5 -", "0.5", ""},
        {"2.5 1 -", "1.5", ""},
        {R"("a" "b" -)", "", kSub},
        {"[1] 1 -", "", kSub},
        {"1 +", "", kUnder},
        {"+", "", kUnder},
        {"1 -", "", kUnder},
    });
}

// 4611686018427387904 is 2^62, so doubling it overflows to a double, but -2^62 times 2 is exactly
// -2^63 and stays an integer; 2^32 squared also goes to double.
TEST(NumericWords, MultiplyAndRepeat) {
    // Repetition takes an integer count on either side, yields an empty result for zero or
    // negative counts, copies strings byte by byte (a two-byte UTF-8 character doubles to four
    // bytes) and rejects a double count such as 2.0.
    expect_cases({
        {"6 7 *", "42", ""},
        {"-3 4 *", "-12", ""},
        {"4611686018427387904 2 *", "9.22337203685478e+18", ""},
        {"4611686018427387903 2 *", "9223372036854775806", ""},
        {"-4611686018427387904 2 *", "-9223372036854775808", ""},
        {"-9223372036854775808 -1 *", "9.22337203685478e+18", ""},
        {"4294967296 4294967296 *", "1.84467440737096e+19", ""},
        {"2.5 2 *", "5.0", ""},
        {"2 0.25 *", "0.5", ""},
        {R"("ab" 3 *)", R"("ababab")", ""},
        {R"(3 "ab" *)", R"("ababab")", ""},
        {R"("ab" 0 *)", R"("")", ""},
        {R"("ab" -2 *)", R"("")", ""},
        {R"("\xC3\xA9" 2 *)", "\"\xc3\xa9\xc3\xa9\"", ""},
        {"[1 2] 2 *", "[ 1 2 1 2 ]", ""},
        {"2 [1 [2]] *", "[ 1 [ 2 ] 1 [ 2 ] ]", ""},
        {"[1 2] 0 *", "[]", ""},
        {"[1 2] -5 *", "[]", ""},
        {R"("ab" 2.0 *)", "", kMul},
        {R"(2.0 "ab" *)", "", kMul},
        {R"("a" "b" *)", "", kMul},
        {R"("a" [1] *)", "", kMul},
        {"[1] [1] *", "", kMul},
        {"[1] 2.0 *", "", kMul},
        {"mnew 2 *", "", kMul},
        // Huge counts: an empty operand needs nothing; otherwise the size
        // cannot be represented and nothing is allocated.
        {R"("" 4611686018427387904 *)", R"("")", ""},
        {"[] 9223372036854775807 *", "[]", ""},
        {R"("abcd" 4611686018427387904 *)", "", kTooLarge},
        {R"(4611686018427387904 "abcd" *)", "", kTooLarge},
        {R"("ab" 9223372036854775807 *)", "", kTooLarge},
        {"[1 2] 9223372036854775807 *", "", kTooLarge},
        {"[1] 4611686018427387904 *", "", kTooLarge},
        {"1 *", "", kUnder},
    });
}

// Division always yields a double, even when exact (6 3 / gives 2.0); a zero divisor of either
// sign is an error, but a nan operand passes through to nan.
TEST(NumericWords, Divide) {
    expect_cases({
        {"6 3 /", "2.0", ""},
        {"7 2 /", "3.5", ""},
        {"1 4.0 /", "0.25", ""},
        {"1 0 /", "", kZero},
        {"1 0.0 /", "", kZero},
        {"1 -0.0 /", "", kZero},
        {"-8 0.5 ^ 2 /", "nan", ""},
        {"1 -8 0.5 ^ /", "nan", ""},
        {R"("a" 0 /)", "", kDiv},
        {R"(1 "a" /)", "", kDiv},
        {"1 /", "", kUnder},
    });
}

// Quotients are floored and the remainder takes the divisor's sign: -7 2 gives -4 and 1 because
// -4*2+1 = -7, and 7 -2 gives -4 and -1.
TEST(NumericWords, Divmod) {
    // At the limits: MIN / -1 overflows, so its quotient is a double; MIN divided by MAX floors
    // -1.0000000000000000001 to -2, leaving MIN + 2*MAX = 9223372036854775806.
    expect_cases({
        {"7 2 divmod", "3 1", ""},
        {"-7 2 divmod", "-4 1", ""},
        {"7 -2 divmod", "-4 -1", ""},
        {"-7 -2 divmod", "3 -1", ""},
        {"6 3 divmod", "2 0", ""},
        {"-6 3 divmod", "-2 0", ""},
        {"0 -5 divmod", "0 0", ""},
        {"-9223372036854775808 -1 divmod", "9.22337203685478e+18 0", ""},
        {"-9223372036854775808 1 divmod", "-9223372036854775808 0", ""},
        {"-9223372036854775808 3 divmod", "-3074457345618258603 1", ""},
        {"9223372036854775807 -2 divmod", "-4611686018427387904 -1", ""},
        {"-9223372036854775808 9223372036854775807 divmod", "-2 9223372036854775806", ""},
        {"9223372036854775807 -9223372036854775808 divmod", "-1 -1", ""},
        {"7.5 2 divmod", "3.0 1.5", ""},
        {"-7.5 2 divmod", "-4.0 0.5", ""},
        {"7 -2.0 divmod", "-4.0 -1.0", ""},
        {"1 0 divmod", "", kZero},
        {"1 0.0 divmod", "", kZero},
        {"1.5 -0.0 divmod", "", kZero},
        {R"("a" 0 divmod)", "", kDivmod},
        {R"(7 "a" divmod)", "", kDivmod},
        {"7 divmod", "", kUnder},
    });
}

// A negative count shifts right with the sign kept (-8 -1 gives -4, -8 -100 gives -1), counts of
// 64 or more shift everything out, and bits pushed past bit 63 are lost, so 3 63 shl gives MIN.
TEST(NumericWords, Shift) {
    // Double operands are truncated toward zero before shifting: 1.9 becomes 1 so 3 1.9 shl is 6,
    // and 2.9 with -1.5 becomes 2 shifted right by 1, giving 1.
    expect_cases({
        {"1 4 shl", "16", ""},
        {"1 63 shl", "-9223372036854775808", ""},
        {"3 63 shl", "-9223372036854775808", ""},
        {"-1 1 shl", "-2", ""},
        {"-9223372036854775808 1 shl", "0", ""},
        {"1 64 shl", "0", ""},
        {"-1 9223372036854775807 shl", "0", ""},
        {"-8 -1 shl", "-4", ""},
        {"-9223372036854775808 -63 shl", "-1", ""},
        {"9223372036854775807 -62 shl", "1", ""},
        {"-8 -100 shl", "-1", ""},
        {"8 -100 shl", "0", ""},
        {"-1 -9223372036854775808 shl", "-1", ""},
        {"5 -9223372036854775808 shl", "0", ""},
        {"3 1.9 shl", "6", ""},
        {"2.9 -1.5 shl", "1", ""},
        // The top operand is tested before the second is popped.
        {R"(1 "a" shl)", "1", "expected shl, got type 1"},
        {"1 1e300 shl", "1", "numeric overflow converting to integer in shl"},
        {R"("a" 1 shl)", "", "expected shl, got type 1"},
        {"1e300 1 shl", "", "numeric overflow converting to integer in shl"},
        {"1 shl", "", kUnder},
    });
}

// An integer base and a non-negative integer exponent stay integer while exact: 3037000499 squared
// is 9223372030926249001, but 3037000500 squared exceeds MAX and becomes a double.
TEST(NumericWords, Power) {
    // Negative exponents give doubles (2 -1 ^ is 0.5); bases 1 and -1 raised to MAX answer
    // directly, while 2 to MAX reaches inf.
    expect_cases({
        {"2 10 ^", "1024", ""},
        {"3 2 ^", "9", ""},
        {"0 0 ^", "1", ""},
        {"0 5 ^", "0", ""},
        {"-3 3 ^", "-27", ""},
        {"2 62 ^", "4611686018427387904", ""},
        {"-2 63 ^", "-9223372036854775808", ""},
        {"2 63 ^", "9.22337203685478e+18", ""},
        {"2 64 ^", "1.84467440737096e+19", ""},
        {"3037000499 2 ^", "9223372030926249001", ""},
        {"3037000500 2 ^", "9.22337203700025e+18", ""},
        {"10 18 ^", "1000000000000000000", ""},
        {"10 19 ^", "1e+19", ""},
        {"-1 9223372036854775807 ^", "-1", ""},
        {"1 9223372036854775807 ^", "1", ""},
        {"2 9223372036854775807 ^", "inf", ""},
        {"2 -1 ^", "0.5", ""},
        {"2 -2 ^", "0.25", ""},
        {"4 0.5 ^", "2.0", ""},
        {"2.0 3 ^", "8.0", ""},
        {"-8 0.5 ^", "nan", ""},
        {R"("a" 2 ^)", "", kPow},
        {"2 [1] ^", "", kPow},
        {"2 ^", "", kUnder},
    });
}

// Each function returns a double even from an integer, so 0 cos prints 1.0; 1 atan 4 * shows pi to
// fifteen significant digits.
TEST(NumericWords, MathFunctions) {
    // atan2 takes the second-pushed value as x: 1 0 atan2 is pi/2 and 0 -1 atan2 is pi; a bad top
    // operand leaves the lower one on the stack.
    expect_cases({
        {"0 sin", "0.0", ""},
        {"0 cos", "1.0", ""},
        {"0 atan", "0.0", ""},
        {"1 atan 4 *", "3.14159265358979", ""},
        {"0 exp", "1.0", ""},
        {"1000 exp", "inf", ""},
        {"1 0 atan2", "1.5707963267949", ""},
        {"0 -1 atan2", "3.14159265358979", ""},
        {"0 1 atan2", "0.0", ""},
        {"3 floor", "3.0", ""},
        {"-2.5 floor", "-3.0", ""},
        {"2.1 ceil", "3.0", ""},
        {"-2.5 ceil", "-2.0", ""},
        {"1 log", "0.0", ""},
        {"0 log", "", "log domain error"},
        {"-0.0 log", "", "log domain error"},
        {"-1 log", "", "log domain error"},
        {"-8 0.5 ^ log", "nan", ""},
        {R"("a" sin)", "", "expected sin, got type 1"},
        {"[] cos", "", "expected cos, got type 2"},
        {R"("a" atan)", "", "expected atan, got type 1"},
        {"mnew exp", "", "expected exp, got type 4"},
        {R"("a" floor)", "", "expected floor, got type 1"},
        {R"("a" ceil)", "", "expected ceil, got type 1"},
        {R"("a" log)", "", "expected log, got type 1"},
        {R"(1 "a" atan2)", "1", "expected atan2, got type 1"},
        {R"("a" 1 atan2)", "", "expected atan2, got type 1"},
        {"sin", "", kUnder},
        {"1 atan2", "", kUnder},
    });
}

// int truncates toward zero (-3.9 gives -3); -2^63 as a double converts exactly, but 2^63 and nan
// do not fit and fail with the overflow text.
TEST(NumericWords, IntAndFloat) {
    // Strings are parsed after trimming outer spaces, accept a fraction ("3.7" gives 3) and a 0x
    // prefix ("0x1F" gives 31), and a space inside the number makes the parse fail with the string
    // quoted.
    expect_cases({
        {"7 int", "7", ""},
        {"2.5 int", "2", ""},
        {"3.9 int", "3", ""},
        {"-3.9 int", "-3", ""},
        {"-9223372036854775808.0 int", "-9223372036854775808", ""},
        {"9223372036854775808.0 int", "", "numeric overflow converting to integer in int"},
        {"1e30 int", "", "numeric overflow converting to integer in int"},
        {"-8 0.5 ^ int", "", "numeric overflow converting to integer in int"},
        {R"("  12  " int)", "12", ""},
        {R"("3.7" int)", "3", ""},
        {R"("0x1F" int)", "31", ""},
        {R"("1e30" int)", "", "numeric overflow converting to integer in int"},
        {R"("abc" int)", "", "int: cannot parse 'abc'"},
        {R"(" 1 2 " int)", "", "int: cannot parse ' 1 2 '"},
        {R"("" int)", "", "int: cannot parse ''"},
        {"[] int", "", "int expects number or numeric string"},
        {"3 float", "3.0", ""},
        {"2.5 float", "2.5", ""},
        {"-9223372036854775808 float", "-9.22337203685478e+18", ""},
        {R"("2.5" float)", "2.5", ""},
        {R"(" 7 " float)", "7.0", ""},
        {R"("x" float)", "", "float: cannot parse 'x'"},
        {"mnew float", "", "float expects number or numeric string"},
        {"int", "", kUnder},
        {"float", "", kUnder},
    });
}

// = compares across kinds by value (3 equals 3.0, 0.0 equals -0.0), Q-forms by contents, and nan
// never equals itself; mixed kinds give 0 rather than an error.
TEST(NumericWords, Comparisons) {
    // < is stricter: it compares an integer with a double exactly, so MAX is below 2^63, compares
    // strings lexicographically ("ab" is not below "a"), and fails on mixed kinds.
    expect_cases({
        {"3 3 =", "1", ""},
        {"3 3.0 =", "1", ""},
        {"3 3.5 =", "0", ""},
        {"0.0 -0.0 =", "1", ""},
        {"-8 0.5 ^ dup =", "0", ""},
        {R"("a" "a" =)", "1", ""},
        {R"(1 "a" =)", "0", ""},
        {"[1 2] [1 2] =", "1", ""},
        {"[1 2] [1 3] =", "0", ""},
        {"mnew mnew =", "1", ""},
        {"1 2 <", "1", ""},
        {"2 1 <", "0", ""},
        {"2 2 <", "0", ""},
        {"3 3.5 <", "1", ""},
        {"3.5 3 <", "0", ""},
        {"9223372036854775807 9223372036854775808.0 <", "1", ""},
        {"-8 0.5 ^ 1 <", "0", ""},
        {R"("a" "b" <)", "1", ""},
        {R"("ab" "a" <)", "0", ""},
        {R"(1 "a" <)", "", "cannot compare incompatible types 0 and 1"},
        {R"([1] 1 <)", "", "cannot compare incompatible types 2 and 0"},
        {"1 =", "", kUnder},
        {"1 <", "", kUnder},
    });
}

// The zero tests never fail on a non-number; strings, Q-forms, maps and an out-of-range qget all
// give 0, and nan gives 0 for both tests.
TEST(NumericWords, ZeroTests) {
    // -0.0 counts as zero for 0= but not as negative for 0<, matching IEEE comparison.
    expect_cases({
        {"0 0=", "1", ""},
        {"0.0 0=", "1", ""},
        {"-0.0 0=", "1", ""},
        {"1 0=", "0", ""},
        {"0.5 0=", "0", ""},
        {"-0.0 0<", "0", ""},
        {"-1 0<", "1", ""},
        {"-0.5 0<", "1", ""},
        {"0 0<", "0", ""},
        {"-9223372036854775808 0<", "1", ""},
        {"-8 0.5 ^ 0=", "0", ""},
        {"-8 0.5 ^ 0<", "0", ""},
        {R"("x" 0=)", "0", ""},
        {R"("" 0<)", "0", ""},
        {"[] 0=", "0", ""},
        {"[] 0<", "0", ""},
        {"mnew 0=", "0", ""},
        {"mnew 0<", "0", ""},
        {"[1] 5 qget 0=", "0", ""},
        {"[1] 5 qget 0<", "0", ""},
        {"0=", "", kUnder},
        {"0<", "", kUnder},
    });
}

// nand is the bitwise not-and: 5 and 3 share only bit 0, so the result is ~1 = -2; MIN and -1 give
// ~MIN = MAX.
TEST(NumericWords, Nand) {
    // A double operand is truncated first (5.9 acts as 5); a bad top operand leaves the lower
    // value on the stack, as with shl.
    expect_cases({
        {"5 3 nand", "-2", ""},
        {"0 0 nand", "-1", ""},
        {"-1 -1 nand", "0", ""},
        {"12 12 nand", "-13", ""},
        {"-9223372036854775808 -1 nand", "9223372036854775807", ""},
        {"5.9 3 nand", "-2", ""},
        {R"(1 "a" nand)", "1", "expected nand, got type 1"},
        {"1 1e300 nand", "1", "numeric overflow converting to integer in nand"},
        {R"("a" 1 nand)", "", "expected nand, got type 1"},
        {"1 nand", "", kUnder},
    });
}

}  // namespace
