/*
 * Checks the date helpers in veyla/lib/date.h. They convert between civil dates and day numbers
 * counted from 1970-01-01, do weekday and week arithmetic, give month lengths and validity, format
 * dates and times at fixed width, parse text, convert local time under a chosen TZ, and produce
 * English labels for reminders, months and weekdays. Each test calls the helpers directly with
 * literal inputs. Only the two clock tests change process state, through ScopedEnv, which sets TZ
 * for the test's scope. The parsing tests also check that a failed parse leaves its output
 * arguments untouched.
 */
#include <gtest/gtest.h>

#include "veyla/lib/date.h"
#include "testing/fixtures.h"
#include "veyla/lib/tests/test_events.h"

namespace veyla {
namespace {

using testing_support::ScopedEnv;

// One known pair of a civil date and its day number. Day 0 is 1970-01-01, and earlier dates are
// negative.
struct DayNumberCase {
    int y, m, d;
    int64_t n;
};

TEST(Date, DayNumbersBothWays) {
    // The cases cover the ends of the supported range (years 1 and 9999), the day before the
    // epoch, and leap days in 2024 and in the century year 1600. Each case is checked in both
    // directions.
    const DayNumberCase cases[] = {
        {1970, 1, 1, 0},      {1969, 12, 31, -1},   {2000, 3, 1, 11017}, {2024, 2, 29, 19782},
        {2026, 1, 1, 20454},  {1, 1, 1, -719162},   {9999, 12, 31, 2932896}, {1600, 2, 29, -135081},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(days_from_civil(c.y, c.m, c.d), c.n) << c.y << "-" << c.m << "-" << c.d;
        const Date back = civil_from_days(c.n);
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
    }
    // A day past the end of a month counts on into the next one.
    EXPECT_EQ(days_from_civil(1970, 1, 32), 31);
}

// Walks every day from 1599-01-01 to 2401-12-31 against a running counter. A gap or overlap at any
// month end, leap year or century rule (1600, 1700, 2000, 2100, 2400) makes n drift from
// days_from_civil.
TEST(Date, EveryDayRoundTripsOverCenturies) {
    int64_t n = days_from_civil(1599, 1, 1);
    for (int y = 1599; y <= 2401; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= days_in_month(y, m); ++d, ++n) {
                // ASSERT stops at the first mismatch instead of reporting every later day as wrong
                // too.
                ASSERT_EQ(days_from_civil(y, m, d), n);
                const Date back = civil_from_days(n);
                ASSERT_TRUE(back.year == y && back.month == m && back.day == d);
            }
}

TEST(Date, WeekdaysAndWeeks) {
    // Day 0 is a Thursday, so its index is 4 counting from Sunday and 3 counting from Monday.
    EXPECT_EQ(weekday_sunday0(1970, 1, 1), 4);
    EXPECT_EQ(weekday_monday0(1970, 1, 1), 3);
    EXPECT_EQ(weekday_sunday0(1969, 12, 28), 0);
    EXPECT_EQ(weekday_sunday0(1, 1, 1), 1);  // proleptic Gregorian: a Monday
    // Pairs of day number and week index. Days -3 through 3 are week 0, so weeks begin on day -3,
    // the Monday 1969-12-29. Negative days round down: -10 is still week -1, and -11 starts week
    // -2.
    const std::pair<int64_t, int64_t> weeks[] = {{-4, -1}, {-3, 0}, {3, 0}, {4, 1}, {-10, -1}, {-11, -2}};
    for (const auto& [day, week] : weeks) EXPECT_EQ(week_index(day), week) << day;
}

TEST(Date, MonthLengthsAndValidity) {
    EXPECT_EQ(days_in_month(1900, 2), 28);
    EXPECT_EQ(days_in_month(2000, 2), 29);
    EXPECT_EQ(days_in_month(2024, 2), 29);
    // Out-of-range months are not rejected here: both 13 and 0 yield 30.
    EXPECT_EQ(days_in_month(2026, 13), 30);
    EXPECT_EQ(days_in_month(2026, 0), 30);
    EXPECT_FALSE(is_valid_date(2026, 2, 29));
    EXPECT_TRUE(is_valid_date(2024, 2, 29));
    // Valid years run from 1 to 9999, the same span as the day-number table.
    EXPECT_FALSE(is_valid_date(0, 1, 1));
    EXPECT_FALSE(is_valid_date(10000, 1, 1));
    EXPECT_FALSE(is_valid_date(2026, 4, 31));
    EXPECT_TRUE(is_leap_year(2000));
    EXPECT_FALSE(is_leap_year(2100));
}

TEST(Date, AddAndCompare) {
    auto same = [](Date a, int y, int m, int d) { return a.year == y && a.month == m && a.day == d; };
    // Steps across a leap day in both directions and across a year end.
    EXPECT_TRUE(same(add_days({2024, 2, 28}, 1), 2024, 2, 29));
    EXPECT_TRUE(same(add_days({2024, 3, 1}, -1), 2024, 2, 29));
    EXPECT_TRUE(same(add_days({2025, 12, 31}, 1), 2026, 1, 1));
    // The comparison looks at the year first: 2026-01-02 is later than 2025-12-31 even though its
    // month and day are smaller.
    EXPECT_EQ(compare_dates(2026, 1, 2, 2025, 12, 31), 1);
    EXPECT_EQ(compare_dates(2025, 12, 31, 2026, 1, 2), -1);
    EXPECT_EQ(compare_dates(2026, 3, 7, 2026, 3, 7), 0);
    EXPECT_EQ(compare_dates(2026, 3, 7, 2026, 3, 8), -1);
}

TEST(Date, FixedFormatsClamp) {
    // Each field is clamped on its own (year 0 to 1, month 13 to 12, day 40 to 31). The day is not
    // checked against its month, so 02-30 survives in the next line.
    EXPECT_EQ(format_date_iso(0, 13, 40), "0001-12-31");
    EXPECT_EQ(format_date_iso(2026, 3, 7), "2026-03-07");
    EXPECT_EQ(format_date_basic(12345, 2, 30), "99990230");
    // Hours clamp to 0..23 and minutes to 0..59: -5 becomes 00 and 75 becomes 59.
    EXPECT_EQ(format_hhmm(-5, 75), "00:59");
    EXPECT_EQ(format_hhmm(25, 7), "23:07");
    EXPECT_EQ(format_hhmm(9, 5), "09:05");
}

TEST(Date, ParseDate) {
    struct Case {
        const char* text;
        bool ok;
        int y, m, d;
    };
    // Accepted: surrounding whitespace, '-' or '/' separators (even mixed), the 8-digit compact
    // form, and text after the date such as a time. Rejected: single-digit month or day, dates
    // that do not exist, year 0, seven digits, or any other separator.
    const Case cases[] = {
        {"  2026-03-07 \t", true, 2026, 3, 7}, {"2026/03/07", true, 2026, 3, 7},
        {"2026-03/07", true, 2026, 3, 7},       {"20260307", true, 2026, 3, 7},
        {"2026-03-07T10:00", true, 2026, 3, 7}, {"2026-3-7", false, 0, 0, 0},
        {"2026-03-7", false, 0, 0, 0},          {"2024-02-30", false, 0, 0, 0},
        {"20230229", false, 0, 0, 0},           {"0000-01-01", false, 0, 0, 0},
        {"2024-02-29", true, 2024, 2, 29},      {"2026030", false, 0, 0, 0},
        {"2026x0307", false, 0, 0, 0},          {"", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The outputs start at -1 so the else branch can detect any write made by a failed parse.
        int y = -1, m = -1, d = -1;
        EXPECT_EQ(parse_date(c.text, y, m, d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(y, c.y);
            EXPECT_EQ(m, c.m);
            EXPECT_EQ(d, c.d);
        } else {
            EXPECT_TRUE(y == -1 && m == -1 && d == -1) << "outputs touched for " << c.text;
        }
    }
}

TEST(Date, ParseTime) {
    struct Case {
        const char* text;
        bool ok;
        int h, m;
    };
    // The hour may have any number of digits ("007"), but minutes need exactly two. The colonless
    // form needs four digits, so "905" fails. Trailing text such as "pm" is ignored rather than
    // read as 12-hour time. Hours above 23 and minutes above 59 fail, including an hour too large
    // for an int.
    const Case cases[] = {
        {"9:05", true, 9, 5},   {" 09:05 ", true, 9, 5}, {"0905", true, 9, 5},   {"905", false, 0, 0},
        {"9:5", false, 0, 0},   {":30", false, 0, 0},    {"9:", false, 0, 0},     {"24:00", false, 0, 0},
        {"12:60", false, 0, 0}, {"7:05pm", true, 7, 5},  {"007:30", true, 7, 30}, {"", false, 0, 0},
        {"   ", false, 0, 0},   {"23:59", true, 23, 59}, {"1a:00", false, 0, 0},  {"99999999999:00", false, 0, 0},
    };
    for (const auto& c : cases) {
        int h = -1, m = -1;
        EXPECT_EQ(parse_time(c.text, h, m), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(h, c.h);
            EXPECT_EQ(m, c.m);
        } else {
            EXPECT_TRUE(h == -1 && m == -1) << "outputs touched for " << c.text;
        }
    }
}

TEST(Date, LocalMktimeFollowsTzAcrossDstChange) {
    // Only this test sees the Central European zone; ScopedEnv restores TZ when it goes out of
    // scope.
    ScopedEnv tz("TZ", std::string(testing::kCentralEurope));
    // 2026-03-29: clocks go from 02:00 to 03:00 in Central Europe.
    const int64_t before = local_mktime(2026, 3, 28, 9, 0, 0);
    const int64_t after = local_mktime(2026, 3, 29, 9, 0, 0);
    // Same wall-clock time on consecutive days, but the clock jump removes an hour: 1774767600 -
    // 1774684800 = 82800 = 23 * 3600.
    EXPECT_EQ(after - before, 23 * 3600);
    EXPECT_EQ(before, 1774684800);  // 08:00 UTC
    EXPECT_EQ(after, 1774767600);   // 07:00 UTC
    // Out-of-range fields are normalised by the C library.
    EXPECT_EQ(local_mktime(2026, 1, 32, 0, 0, 0), local_mktime(2026, 2, 1, 0, 0, 0));
    // 2026-10-25: back from 03:00 to 02:00, a 25-hour day.
    EXPECT_EQ(local_mktime(2026, 10, 26, 0, 0, 0) - local_mktime(2026, 10, 25, 0, 0, 0), 25 * 3600);
}

TEST(Date, ClockReadingsUseLocalZone) {
    // The readings depend on the current time, so only their ranges and shape are checked.
    ScopedEnv tz("TZ", std::string("UTC0"));
    const Date t = today();
    EXPECT_TRUE(is_valid_date(t.year, t.month, t.day));
    int h = -1, m = -1;
    now_hour_minute(h, m);
    EXPECT_TRUE(h >= 0 && h <= 23 && m >= 0 && m <= 59);
    const std::string stamp = utc_timestamp();
    // 20 characters, with 'T' at index 10 and a trailing 'Z', fit the form YYYY-MM-DDTHH:MM:SSZ.
    ASSERT_EQ(stamp.size(), 20u);
    EXPECT_EQ(stamp[10], 'T');
    EXPECT_EQ(stamp.back(), 'Z');
}

TEST(Date, ReminderLabelsUntranslated) {
    // -1 reads "Off". Whole days are used only when the minutes divide by 1440, so 1500 stays
    // "25h" rather than days plus hours. Minutes appear after the hours only when they are
    // non-zero.
    EXPECT_STREQ(reminder_label(-1).c_str(), "Off");
    EXPECT_EQ(reminder_label(0), "At time (0m)");
    EXPECT_EQ(reminder_label(59), "59m before");
    EXPECT_EQ(reminder_label(60), "1h before");
    EXPECT_EQ(reminder_label(90), "1h 30m before");
    EXPECT_EQ(reminder_label(120), "2h before");
    EXPECT_EQ(reminder_label(1440), "1d before");
    EXPECT_EQ(reminder_label(2880), "2d before");
    EXPECT_EQ(reminder_label(1500), "25h before");
    EXPECT_EQ(reminder_label(1510), "25h 10m before");
}

TEST(Date, NameClamping) {
    // Month indices clamp (0 gives January, -4 gives Jan), whereas weekday indices wrap modulo 7:
    // -1 gives Saturday from a Sunday-0 table and Sunday from a Monday-0 table.
    EXPECT_STREQ(month_name(0), "January");
    EXPECT_STREQ(month_name(13), "December");
    EXPECT_STREQ(month_short_name(-4), "Jan");
    EXPECT_STREQ(month_short_name(9), "Sep");
    EXPECT_STREQ(weekday_short_name(-1), "Sat");
    EXPECT_STREQ(weekday_short_name(7), "Sun");
    EXPECT_STREQ(weekday_short_name_monday0(0), "Mon");
    EXPECT_STREQ(weekday_short_name_monday0(-1), "Sun");
}

}  // namespace
}  // namespace veyla
