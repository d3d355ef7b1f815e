// Events written as iCalendar read back as the same events, apart from the
// documented differences (trimmed texts, tabs as spaces, controls dropped,
// one category, upper-cased frequency, reminders below -2 as 0).
#include <gtest/gtest.h>

#include <random>

#include "veyla/lib/calendar_reader.h"
#include "veyla/lib/calendar_writer.h"
#include "veyla/lib/config.h"
#include "veyla/lib/date.h"
#include "veyla/lib/text.h"
#include "testing/fixtures.h"
#include "veyla/lib/tests/test_events.h"

namespace veyla {
namespace {

std::string random_text(std::mt19937& rng, std::size_t max_len) {
    // The pieces cover iCalendar delimiters, backslash escapes written out literally, real
    // newlines, tab and CR, two- to four-byte UTF-8, and the controls 0x01 and DEL, so escaping
    // and folding both get exercised.
    static const char* const kPieces[] = {"a", "Z", "0", " ", ",", ";", ":", "\\", "\\n", "\\N", "n", "\n", "\t",
                                          "\r", "=", "\"", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x01", "\x7f"};
    std::string s;
    // The length is drawn below max_len, so an empty text is possible.
    const std::size_t len = rng() % max_len;
    for (std::size_t i = 0; i < len; ++i) s += kPieces[rng() % (sizeof kPieces / sizeof *kPieces)];
    return s;
}

// What a text field looks like after writing and reading.
std::string expected_text(const std::string& s) {
    // Tabs become spaces, newlines stay, every other byte below 0x20 is dropped, and DEL and bytes
    // of 0x80 and up are kept; "\t a\x01b\r " becomes "  ab " and then "ab" once trimmed.
    std::string out;
    for (char c : s) {
        if (c == '\t') out.push_back(' ');
        else if (c == '\n' || static_cast<unsigned char>(c) >= 0x20) out.push_back(c);
    }
    return trim_spaces(out);
}

Event random_event(std::mt19937& rng, int i) {
    Event ev;
    // Every fifth uid or so gets a non-ASCII tail, so uids must survive as UTF-8.
    ev.uid = "rt-" + std::to_string(i) + (rng() % 5 == 0 ? "\xC3\xA9" : "");
    ev.summary = random_text(rng, 60);
    ev.location = random_text(rng, 20);
    ev.description = random_text(rng, 200);
    ev.categories = rng() % 2 ? "Work" : "";
    ev.sound = rng() % 3 == 0 ? "/home/u/Music/ring tone.ogg" : "";
    ev.all_day = rng() % 3 == 0;
    const Date start = civil_from_days(20000 + static_cast<int64_t>(rng() % 3000));
    // The end lies zero to three days after the start, so both single-day and multi-day spans
    // occur.
    const Date end = add_days(start, static_cast<int>(rng() % 4));
    ev.start_year = start.year;
    ev.start_month = start.month;
    ev.start_day = start.day;
    ev.end_year = end.year;
    ev.end_month = end.month;
    ev.end_day = end.day;
    ev.start_hour = ev.all_day ? 0 : static_cast<int>(rng() % 24);
    ev.start_minute = ev.all_day ? 0 : static_cast<int>(rng() % 60);
    ev.end_hour = ev.all_day ? 0 : static_cast<int>(rng() % 24);
    ev.end_minute = ev.all_day ? 0 : static_cast<int>(rng() % 60);
    // Mixed-case frequencies check that the writer upper-cases them and that a lower-case "weekly"
    // still keeps its BYDAY.
    static const char* const kFreqs[] = {"", "DAILY", "weekly", "WEEKLY", "Monthly", "YEARLY"};
    ev.freq = kFreqs[rng() % 6];
    if (!ev.freq.empty()) {
        ev.interval = 1 + static_cast<int>(rng() % 4);
        if (iequals(ev.freq, "WEEKLY")) ev.byday = rng() % 2 ? "MO,WE,FR" : "SU";
        // An event gets a count, an until, or neither, never both.
        if (rng() % 2) ev.count = 1 + static_cast<int>(rng() % 40);
        else if (rng() % 2) ev.until = format_date_basic(end.year + 1, end.month, end.day);
    }
    // The leads include the negative special values, exactly one day and exactly one week.
    static const int kReminders[] = {-1, -2, 0, 5, 45, 60, 90, 1440, 1500, 10080};
    ev.reminder = kReminders[rng() % 10];
    return ev;
}

TEST(RoundTrip, IcalendarKeepsEveryField) {
    testing_support::ScopedEnv tz("TZ", std::string(testing::kCentralEurope));
    std::mt19937 rng(31337);
    std::vector<Event> events;
    for (int i = 0; i < 500; ++i) events.push_back(random_event(rng, i));
    Config config;
    // No event has a reminder of 17, so a reminder wrongly replaced by the default would fail the
    // comparison.
    config.default_reminder_min = 17;
    const std::vector<Event> back = parse_calendar(write_icalendar(events, config));
    ASSERT_EQ(back.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& a = events[i];
        const Event& b = back[i];
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(b.uid, a.uid);
        const std::string summary = expected_text(a.summary);
        // A summary that is empty after cleaning is read back as "Event".
        EXPECT_EQ(b.summary, summary.empty() ? "Event" : summary);
        EXPECT_EQ(b.location, expected_text(a.location));
        EXPECT_EQ(b.description, expected_text(a.description));
        EXPECT_EQ(b.categories, a.categories);
        EXPECT_EQ(b.sound, a.sound);
        EXPECT_EQ(b.all_day, a.all_day);
        EXPECT_EQ(std::tie(b.start_year, b.start_month, b.start_day, b.start_hour, b.start_minute),
                  std::tie(a.start_year, a.start_month, a.start_day, a.start_hour, a.start_minute));
        EXPECT_EQ(std::tie(b.end_year, b.end_month, b.end_day), std::tie(a.end_year, a.end_month, a.end_day));
        // The end time of an all-day event is not compared.
        if (!a.all_day) {
            EXPECT_EQ(std::tie(b.end_hour, b.end_minute), std::tie(a.end_hour, a.end_minute));
        }
        EXPECT_EQ(b.freq, to_upper(a.freq));
        EXPECT_EQ(b.interval, a.interval);
        EXPECT_EQ(b.byday, a.byday);  // a lower-case weekly rule keeps its days too
        EXPECT_EQ(b.count, a.count);
        EXPECT_EQ(b.until, a.until);
        EXPECT_EQ(b.reminder, a.reminder);
    }
}

TEST(RoundTrip, VcalendarKeepsTimedEvents) {
    testing_support::ScopedEnv tz("TZ", std::string(testing::kCentralEurope));
    std::mt19937 rng(99);
    std::vector<Event> events;
    for (int i = 0; i < 300; ++i) {
        Event ev = random_event(rng, i);
        // Only timed events are written here, and a -2 reminder is swapped for 30 before writing.
        ev.all_day = false;
        if (ev.reminder == -2) ev.reminder = 30;
        events.push_back(ev);
    }
    const std::vector<Event> back = parse_calendar(write_vcalendar(events, Config{}));
    ASSERT_EQ(back.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& a = events[i];
        const Event& b = back[i];
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(b.description, expected_text(a.description));
        EXPECT_EQ(std::tie(b.start_year, b.start_month, b.start_day, b.start_hour, b.start_minute),
                  std::tie(a.start_year, a.start_month, a.start_day, a.start_hour, a.start_minute));
        EXPECT_EQ(b.freq, to_upper(a.freq));
        EXPECT_EQ(b.interval, a.interval);
        EXPECT_EQ(b.byday, a.byday);
        EXPECT_EQ(b.count, a.until.empty() ? a.count : 0);
        EXPECT_EQ(b.until, a.until);
        // The alarm comes back as the same lead when it lies within a week.
        EXPECT_EQ(b.reminder, a.reminder == -1 ? -2 : (a.reminder <= 10080 ? a.reminder : -2));
    }
}

}  // namespace
}  // namespace veyla
