/*
 * Tests the recurrence and reminder rules in veyla/lib/event.h. The helpers build a one-hour event
 * on a given day and add recurrence fields (freq, interval, byday, count, until). occurrences asks
 * occurs_on about each day of a window and collects the matching days as (year, month, day)
 * tuples, so each test compares whole sets of days. The reminder tests check how an event's
 * reminder combines with the Config defaults, and how an occurrence maps to a Unix time under a
 * Central European TZ.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "veyla/lib/config.h"
#include "veyla/lib/date.h"
#include "veyla/lib/event.h"
#include "testing/fixtures.h"
#include "veyla/lib/tests/test_events.h"

namespace veyla {
namespace {

using Ymd = std::tuple<int, int, int>;

// A default event (09:00 to 10:00) moved to the given day.
Event starting(int y, int m, int d) {
    Event ev = testing::event_at("", "", y, m, d);
    ev.end_hour = 10;
    return ev;
}

Event rule(int y, int m, int d, const char* freq, int interval = 1, const char* byday = "", int count = 0,
           const char* until = "") {
    // By default the rule has an interval of 1 and no byday, count or until.
    Event ev = starting(y, m, d);
    ev.freq = freq;
    ev.interval = interval;
    ev.byday = byday;
    ev.count = count;
    ev.until = until;
    return ev;
}

// Every day on which the event occurs, from `from` for `days` days.
std::set<Ymd> occurrences(const Event& ev, Date from, int days) {
    std::set<Ymd> out;
    for (int i = 0; i < days; ++i) {
        // Each day of the window is checked on its own, so every matching date appears exactly
        // once in the set.
        const Date d = add_days(from, i);
        if (occurs_on(ev, d.year, d.month, d.day)) out.insert({d.year, d.month, d.day});
    }
    return out;
}

TEST(Recurrence, NonRecurringSpansStartThroughEnd) {
    // A non-recurring event occurs on every day from its start day through its end day, inclusive.
    Event ev = starting(2026, 3, 10);
    ev.end_day = 12;
    EXPECT_EQ(occurrences(ev, {2026, 3, 1}, 30), (std::set<Ymd>{{2026, 3, 10}, {2026, 3, 11}, {2026, 3, 12}}));
    Event late = starting(2026, 3, 10);
    late.start_hour = 23;
    // Ending at 00:00 on the 11th still counts the 11th as a day of the event.
    late.end_day = 11;
    late.end_hour = 0;
    EXPECT_EQ(occurrences(late, {2026, 3, 1}, 30), (std::set<Ymd>{{2026, 3, 10}, {2026, 3, 11}}));
    Event backwards = starting(2026, 3, 10);
    // An end before the start gives no days at all.
    backwards.end_day = 9;
    EXPECT_TRUE(occurrences(backwards, {2026, 3, 1}, 30).empty());
}

TEST(Recurrence, NothingBeforeTheStart) {
    for (const char* freq : {"", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"}) {
        const Event ev = rule(2026, 5, 5, freq);
        EXPECT_FALSE(occurs_on(ev, 2026, 5, 4)) << freq;
        EXPECT_FALSE(occurs_on(ev, 2025, 5, 5)) << freq;
        EXPECT_TRUE(occurs_on(ev, 2026, 5, 5)) << freq;
    }
}

TEST(Recurrence, UntilBoundsEveryRule) {
    // The until date is inclusive.
    const Event daily = rule(2026, 1, 1, "DAILY", 1, "", 0, "20260115");
    EXPECT_TRUE(occurs_on(daily, 2026, 1, 15));
    EXPECT_FALSE(occurs_on(daily, 2026, 1, 16));
    // A seven-digit until is ignored, so the rule stays unbounded and still occurs in 2030.
    const Event seven = rule(2026, 1, 1, "DAILY", 1, "", 0, "2026011");
    EXPECT_TRUE(occurs_on(seven, 2030, 1, 1));
    // The bound applies to non-recurring events too, and the time part is ignored.
    Event once = starting(2026, 1, 10);
    once.end_day = 20;
    // Only the date part of until matters here, even though it carries a time and a Z.
    once.until = "20260112T000000Z";
    EXPECT_TRUE(occurs_on(once, 2026, 1, 12));
    EXPECT_FALSE(occurs_on(once, 2026, 1, 13));
}

TEST(Recurrence, DailyCountsPeriods) {
    // Interval 3 gives 1 and 4 January, and count 2 stops the rule there.
    const Event ev = rule(2026, 1, 1, "DAILY", 3, "", 2);
    EXPECT_EQ(occurrences(ev, {2026, 1, 1}, 60), (std::set<Ymd>{{2026, 1, 1}, {2026, 1, 4}}));
}

TEST(Recurrence, WeeklyCountedFromMondayWeeks) {
    // Weeks run Monday to Sunday. The start on Wednesday 7 January lies in the week of Monday 5
    // January, and that Monday is before the start. The week of 12 January is skipped, then 19 and
    // 21 follow, which reaches count 3.
    const Event wed = rule(2026, 1, 7, "WEEKLY", 2, "MO,WE", 3);
    EXPECT_EQ(occurrences(wed, {2025, 12, 1}, 120),
              (std::set<Ymd>{{2026, 1, 7}, {2026, 1, 19}, {2026, 1, 21}}));
    // Sunday 4 January belongs to the week that began Monday 29 December. The next active week
    // therefore starts Monday 12 January, giving the 12th and 18th, then the 26th.
    const Event sun = rule(2026, 1, 4, "WEEKLY", 2, "MO,SU");
    EXPECT_EQ(occurrences(sun, {2026, 1, 1}, 31),
              (std::set<Ymd>{{2026, 1, 4}, {2026, 1, 12}, {2026, 1, 18}, {2026, 1, 26}}));
}

TEST(Recurrence, WeeklyDays) {
    // Empty byday: the start weekday (a Thursday here).
    const Event plain = rule(2026, 1, 1, "WEEKLY");
    EXPECT_EQ(occurrences(plain, {2026, 1, 1}, 15), (std::set<Ymd>{{2026, 1, 1}, {2026, 1, 8}, {2026, 1, 15}}));
    // An unrecognised byday token gives no occurrences, not even on the start day.
    EXPECT_TRUE(occurrences(rule(2026, 1, 1, "WEEKLY", 1, "XX"), {2026, 1, 1}, 30).empty());
    // Tokens are trimmed and read ignoring case, ordinal prefixes are dropped and empty entries
    // skipped. Both entries name Monday, so each Monday appears once, and the Thursday start is
    // excluded.
    const Event mondays = rule(2026, 1, 1, "WEEKLY", 1, "1mo, -1MO ,");
    EXPECT_EQ(occurrences(mondays, {2026, 1, 1}, 14), (std::set<Ymd>{{2026, 1, 5}, {2026, 1, 12}}));
    // The start day counts only when it matches byday.
    const Event counted = rule(2026, 1, 1, "WEEKLY", 1, "FR", 2);
    EXPECT_EQ(occurrences(counted, {2026, 1, 1}, 30), (std::set<Ymd>{{2026, 1, 2}, {2026, 1, 9}}));
}

TEST(Recurrence, WeekdayCodes) {
    // Sunday is 0 and Saturday 6, and an optional sign and digits may precede the two letters.
    // Anything else, including one- or three-letter names, gives -1.
    const std::pair<const char*, int> cases[] = {
        {"SU", 0}, {"mo", 1}, {" Tu ", 2}, {"WE", 3}, {"1TH", 4}, {"-1FR", 5}, {"+2sa", 6},
        {"M", -1}, {"", -1},  {"XX", -1},  {"MON", -1}, {"  ", -1},
    };
    for (const auto& [token, code] : cases) EXPECT_EQ(weekday_code(token), code) << token;
}

TEST(Recurrence, MonthlyAndYearlySkipMissingDays) {
    // Months without a 31st are skipped but still use up the count. The four periods are January
    // to April, so only 31 January and 31 March occur.
    const Event monthly = rule(2026, 1, 31, "MONTHLY", 1, "", 4);
    EXPECT_EQ(occurrences(monthly, {2026, 1, 1}, 400), (std::set<Ymd>{{2026, 1, 31}, {2026, 3, 31}}));
    const Event yearly = rule(2024, 2, 29, "YEARLY");
    // A window of 366 * 9 days from 2024-01-01 reaches 2032, so three leap days occur.
    const auto days = occurrences(yearly, {2024, 1, 1}, 366 * 9);
    EXPECT_EQ(days, (std::set<Ymd>{{2024, 2, 29}, {2028, 2, 29}, {2032, 2, 29}}));
    const Event every_other = rule(2026, 6, 15, "MONTHLY", 2, "", 3);
    EXPECT_EQ(occurrences(every_other, {2026, 6, 1}, 400),
              (std::set<Ymd>{{2026, 6, 15}, {2026, 8, 15}, {2026, 10, 15}}));
}

TEST(Recurrence, FrequencyCaseAndUnknownFrequencies) {
    // The frequency is read ignoring case, but padded or unsupported names give nothing, not even
    // on the start day.
    const Event lower = rule(2026, 1, 7, "weekly", 2, "MO,WE", 3);
    EXPECT_EQ(occurrences(lower, {2026, 1, 1}, 60), (std::set<Ymd>{{2026, 1, 7}, {2026, 1, 19}, {2026, 1, 21}}));
    for (const char* freq : {"HOURLY", "SECONDLY", " DAILY", "x"}) {
        EXPECT_TRUE(occurrences(rule(2026, 1, 1, freq), {2025, 12, 31}, 40).empty()) << freq;
    }
}

TEST(Recurrence, IntervalBelowOneActsAsOne) {
    // An interval of 0 or -5 behaves as 1: three consecutive days.
    for (int interval : {0, -5}) {
        const Event ev = rule(2026, 1, 1, "DAILY", interval);
        EXPECT_EQ(occurrences(ev, {2026, 1, 1}, 3).size(), 3u) << interval;
    }
}

TEST(Reminder, EffectiveMinutes) {
    Config config;
    Event ev;
    // -1 stays off, and values of 0 or more are used as given. -2 takes the configured default,
    // but a default of -3 gives 0, and a reminder of -7 also gives 0.
    const std::tuple<int, int, int> cases[] = {
        // reminder, configured default, expected lead
        {-7, 10, 0}, {-2, -3, 0}, {-1, 10, -1}, {-2, 25, 25}, {0, 10, 0}, {45, 10, 45},
    };
    for (const auto& [reminder, def, expected] : cases) {
        ev.reminder = reminder;
        config.default_reminder_min = def;
        EXPECT_EQ(effective_reminder_minutes(ev, config), expected) << reminder << " " << def;
    }
}

TEST(Reminder, OccurrenceTimeOnDstChangeDay) {
    testing_support::ScopedEnv tz("TZ", std::string(testing::kCentralEurope));
    Config config;
    // All-day occurrences are timed at the configured reminder hour and minute.
    config.all_day_reminder_hour = 9;
    config.all_day_reminder_min = 0;
    Event all_day = starting(2026, 5, 4);
    all_day.all_day = true;
    EXPECT_EQ(occurrence_time(all_day, 2026, 5, 4, config), local_mktime(2026, 5, 4, 9, 0, 0));
    Event timed = starting(2026, 5, 4);
    timed.start_hour = 14;
    timed.start_minute = 45;
    EXPECT_EQ(occurrence_time(timed, 2026, 5, 4, config), local_mktime(2026, 5, 4, 14, 45, 0));
    // On the spring-forward day 09:00 local is 07:00 UTC.
    EXPECT_EQ(occurrence_time(timed, 2026, 3, 29, config), local_mktime(2026, 3, 29, 14, 45, 0));
    EXPECT_EQ(occurrence_time(all_day, 2026, 3, 29, config), 1774767600);
}

TEST(Reminder, ChoiceLabels) {
    // -2 reads "Default", with the default's minutes shown in brackets only when a pointer to them
    // is passed. Other values use the reminder_label wording.
    EXPECT_EQ(reminder_choice_label(-1), "Off");
    const int def = 15;
    EXPECT_EQ(reminder_choice_label(-2, &def), "Default (15m)");
    EXPECT_EQ(reminder_choice_label(-2), "Default");
    EXPECT_EQ(reminder_choice_label(90), "1h 30m before");
}

TEST(EventRecord, Defaults) {
    const Event ev;
    EXPECT_EQ(ev.start_year, 2026);
    EXPECT_EQ(ev.start_hour, 9);
    EXPECT_EQ(ev.end_hour, 10);
    EXPECT_EQ(ev.interval, 1);
    EXPECT_EQ(ev.count, 0);
    // -2 is the value that takes the configured default, as the EffectiveMinutes cases show.
    EXPECT_EQ(ev.reminder, -2);
    EXPECT_FALSE(ev.all_day);
}

}  // namespace
}  // namespace veyla
