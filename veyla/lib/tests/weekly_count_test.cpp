// The weekly COUNT is computed without walking the days since the start;
// these tests hold it to the day-by-day walk it replaces.
#include <gtest/gtest.h>

#include <random>

#include "veyla/lib/date.h"
#include "veyla/lib/event.h"
#include "veyla/lib/weekly_count.h"

namespace veyla {
namespace {

// Builds a random WEEKLY rule with mixed-case frequency, non-positive intervals, unknown or
// prefixed BYDAY tokens and negative counts. One time in four it also gets an UNTIL up to 400 days
// after the start, so the two counts are also compared on malformed rules.
Event random_weekly(std::mt19937& rng) {
    static const char* const kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA", "1MO", "xx", "-2fr"};
    Event ev;
    ev.freq = (rng() % 2) ? "WEEKLY" : "weekly";
    const Date start = civil_from_days(static_cast<int64_t>(rng() % 20000) + 10000);
    ev.start_year = start.year;
    ev.start_month = start.month;
    ev.start_day = start.day;
    ev.interval = static_cast<int>(rng() % 5) - 1;  // -1 .. 3
    const int ndays = static_cast<int>(rng() % 4);
    for (int i = 0; i < ndays; ++i) {
        if (i) ev.byday += ",";
        ev.byday += kDays[rng() % 10];
    }
    ev.count = static_cast<int>(rng() % 60) - 5;  // includes unlimited
    if (rng() % 4 == 0) {
        const Date u = add_days(start, static_cast<int>(rng() % 400));
        char buf[16];
        // UNTIL is written as eight digits: year, month, day.
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", u.year, u.month, u.day);
        ev.until = buf;
    }
    return ev;
}

TEST(WeeklyCount, MatchesTheWalkOnRandomRules) {
    std::mt19937 rng(20260107);
    int occurring = 0;
    for (int r = 0; r < 3000; ++r) {
        const Event ev = random_weekly(rng);
        const Date start{ev.start_year, ev.start_month, ev.start_day};
        // Starts three days early, so days before the start are compared as well.
        for (int i = -3; i < 500; ++i) {
            const Date d = add_days(start, i);
            const bool fast = occurs_on(ev, d.year, d.month, d.day);
            // ASSERT stops at the first mismatch, so the message names a single rule and day.
            ASSERT_EQ(fast, occurs_on_walking(ev, d.year, d.month, d.day))
                << "rule " << r << " byday=" << ev.byday << " interval=" << ev.interval << " count=" << ev.count
                << " day " << i;
            occurring += fast;
        }
    }
    EXPECT_GT(occurring, 10000);  // the rules are not trivially empty
}

TEST(WeeklyCount, CountsEqualTheWalkFarFromTheStart) {
    std::mt19937 rng(7);
    for (int r = 0; r < 300; ++r) {
        Event ev = random_weekly(rng);
        // With no count limit, passing INT64_MAX as the stop keeps the walk from ending early.
        ev.count = 0;
        const unsigned mask = weekly_day_mask(ev);
        const int64_t s = days_from_civil(ev.start_year, ev.start_month, ev.start_day);
        // The offsets cover the day before the start, the start, the first week and about ten
        // years out. The last offset moves by a random 0 to 6 days, so the final week is cut at
        // different points.
        for (int64_t last : {s - 1, s, s + 6, s + 3650, s + 3653 + static_cast<int64_t>(rng() % 7)}) {
            ASSERT_EQ(weekly_matches_through(ev, mask, last), weekly_matches_walking(ev, last, INT64_MAX))
                << ev.byday << " " << ev.interval << " " << last - s;
        }
    }
}

TEST(WeeklyCount, TenYearOldRuleStopsAfterItsCount) {
    Event ev;
    ev.freq = "WEEKLY";
    ev.start_year = 2016;
    ev.start_month = 3;
    ev.start_day = 2;  // a Wednesday
    ev.byday = "MO,WE,FR";
    ev.count = 1500;
    // 1500 matches take 500 weeks: the last is in late 2025.
    int last_year = 0;
    // Eleven years of days from the start reach past the end of the count.
    for (int i = 0; i < 366 * 11; ++i) {
        const Date d = add_days({2016, 3, 2}, i);
        if (occurs_on(ev, d.year, d.month, d.day)) last_year = d.year;
    }
    EXPECT_EQ(last_year, 2025);
    // 5 January 2026 is a Monday, a day the rule names, so only the spent count keeps it out.
    EXPECT_FALSE(occurs_on(ev, 2026, 1, 5));
    EXPECT_EQ(occurs_on(ev, 2025, 9, 1), occurs_on_walking(ev, 2025, 9, 1));
}

}  // namespace
}  // namespace veyla
