/*
 * Tests number entry on a fresh model. A small key script drives the entry functions, and a table
 * checks, for each script, the entry text, whether entry is active, and the resulting X. Further
 * tests cover stack lift, cancelling with backspace, clearing of errors, the entry length, and
 * orven_quav_parse_number_str.
 */
#include <gtest/gtest.h>

#include "orven/quav/tests/quav_test_util.h"

using namespace quav;

namespace {

// Keys: digits, '.', 'e' (EEX), '~' (CHS), '<' (backspace).
void press(quav_state& s, const char* keys) {
    // Any character outside the listed keys is skipped.
    for (const char* k = keys; *k; ++k) {
        if (*k >= '0' && *k <= '9') orven_quav_input_digit(&s, *k - '0');
        else if (*k == '.') orven_quav_input_point(&s);
        else if (*k == 'e') orven_quav_input_eex(&s);
        else if (*k == '~') orven_quav_input_chs(&s);
        else if (*k == '<') orven_quav_input_backspace(&s);
    }
}

struct EntryCase {
    const char* keys;
    const char* entry;  // expected entry text
    bool active;
    double x;
};

class EntryTable : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryTable, TextAndX) {
    const EntryCase& c = GetParam();
    quav_state s = quav_fresh();
    // X starts at 42, so a cancelled entry visibly resets X to 0 rather than leaving it unchanged.
    s.x = 42;
    press(s, c.keys);
    EXPECT_STREQ(s.entry, c.entry) << c.keys;
    EXPECT_EQ(s.entry_active, c.active) << c.keys;
    EXPECT_EQ(s.x, c.x) << c.keys;
}

// The rows show the rules. Leading zeros go, at most 16 digits are kept, the exponent stops at
// three digits, and a second point or EEX is ignored. EEX alone starts at "1e", and "3.e" becomes
// "3.0e". X follows the entry except for "1e999", whose X stays at 1e99.
INSTANTIATE_TEST_SUITE_P(Entry, EntryTable, ::testing::Values(
    EntryCase{"007", "7", true, 7},
    EntryCase{"0~", "-0", true, 0},
    EntryCase{"0~5", "-5", true, -5},
    EntryCase{"1234567890123456", "1234567890123456", true, 1234567890123456.0},
    EntryCase{"12345678901234567", "1234567890123456", true, 1234567890123456.0},
    EntryCase{"1.234567890123456", "1.23456789012345", true, 1.23456789012345},
    EntryCase{"1e123", "1e123", true, 1e123},
    EntryCase{"1e1234", "1e123", true, 1e123},
    EntryCase{"1e99", "1e99", true, 1e99},
    EntryCase{"1e999", "1e999", true, 1e99},
    EntryCase{"1..5", "1.5", true, 1.5},
    EntryCase{"1e.5", "1e5", true, 1e5},
    EntryCase{"1ee5", "1e5", true, 1e5},
    EntryCase{"e", "1e", true, 1},
    EntryCase{"e5", "1e5", true, 100000},
    EntryCase{"2e07", "2e7", true, 2e7},
    EntryCase{"3.e", "3.0e", true, 3},
    EntryCase{".", "0.", true, 0},
    EntryCase{".5", "0.5", true, 0.5},
    EntryCase{"2e5~", "2e-5", true, 2e-5},
    EntryCase{"2e5~~", "2e5", true, 2e5},
    EntryCase{"2e~5", "2e-5", true, 2e-5},
    EntryCase{"5~<", "", false, 0},
    EntryCase{"12<", "1", true, 1},
    EntryCase{"1<", "", false, 0},
    EntryCase{"1e<", "1", true, 1},
    EntryCase{"<", "", false, 0}));

// With lift set, the first digit pushes the old X into Y; without it, X is replaced and Y keeps
// its 0.
TEST(Entry, StartingAnEntryLiftsOnlyWithLift) {
    quav_state s = quav_fresh();
    s.x = 9;
    s.lift = true;
    press(s, "3");
    EXPECT_EQ(s.y, 9);
    EXPECT_TRUE(s.lift);  // the editor leaves lift alone
    quav_state t = quav_fresh();
    t.x = 9;
    press(t, "3");
    EXPECT_EQ(t.y, 0);
}

// Backspace past the last digit clears X to 0 and turns lift off, so the next digit overwrites
// that 0; Y keeps the 4 that was lifted when entry began.
TEST(Entry, BackspaceCancelTurnsLiftOff) {
    quav_state s = quav_fresh();
    s.lift = true;
    s.x = 4;
    press(s, "5~<");
    EXPECT_FALSE(s.lift);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 4);
    press(s, "7");  // replaces X, no lift
    EXPECT_EQ(s.x, 7);
    EXPECT_EQ(s.y, 4);
}

// Inverting 0 leaves an error message, and the next digit clears it.
TEST(Entry, EditingClearsTheError) {
    quav_state s = quav_fresh();
    quav_keys(s, "0 INV");
    EXPECT_STRNE(s.error, "");
    press(s, "1");
    EXPECT_STREQ(s.error, "");
}

TEST(Entry, DigitAboveNineIsIgnored) {
    quav_state s = quav_fresh();
    orven_quav_input_digit(&s, 10);
    EXPECT_FALSE(s.entry_active);
}

// Sixteen digits, EEX, a sign and three exponent digits make 21 characters, all kept, and within
// 47.
TEST(Entry, EntryLengthLimitHolds) {
    quav_state s = quav_fresh();
    press(s, "1234567890123456e~123");
    EXPECT_STREQ(s.entry, "1234567890123456e-123");
    EXPECT_LE(std::strlen(s.entry), 47u);
}

struct ParseCase {
    const char* text;
    bool ok;
    double value;  // expected out (preset 0)
};

TEST(Entry, Parser) {
    // Partial forms such as "", "-", "." and "5e-" are accepted, and "e" alone means 1. Overflow,
    // trailing text, "nan" and "inf" fail and leave v at its preset 0. No result may be negative
    // zero, not even for "-0".
    const ParseCase cases[] = {
        {"", true, 0},     {"-", true, 0},       {"+", true, 0},       {".", true, 0},
        {"-.", true, 0},   {"+.", true, 0},      {"e", true, 1},       {"5e-", true, 5},
        {"5e", true, 5},   {"5E+", true, 5},     {"1.5e3", true, 1500}, {"-0", true, 0},
        {"1e999", false, 0}, {"abc", false, 0},  {"1e5x", false, 0},   {"nan", false, 0},
        {"inf", false, 0}, {"3.", true, 3},
    };
    for (const ParseCase& c : cases) {
        double v = 0;
        EXPECT_EQ(orven_quav_parse_number_str(c.text, &v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_FALSE(quav_is_negative_zero(v)) << c.text;
    }
}

}  // namespace
