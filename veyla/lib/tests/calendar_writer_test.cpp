/*
 * Tests the iCalendar and vCalendar writers line by line, together with trigger formatting, line
 * folding, text escaping and saving. lines_of splits output on CR LF and fails on any trailing
 * text without one, so every test also checks the line-end rule. Several tests read the output
 * back with parse_calendar to check that fields survive a round trip.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "veyla/lib/calendar_reader.h"
#include "veyla/lib/calendar_writer.h"
#include "veyla/lib/config.h"
#include "veyla/lib/files.h"
#include "testing/fixtures.h"
#include "veyla/lib/tests/test_events.h"

namespace veyla {
namespace {

// Splits on CR LF only; a bare LF stays inside a line, and trailing bytes without CR LF are
// reported.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "line without CR LF";
        // Stopping here keeps npos out of the substring arithmetic.
        if (end == std::string::npos) break;
        out.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

bool has_line(const std::string& text, const std::string& line) {
    for (const std::string& l : lines_of(text))
        if (l == line) return true;
    return false;
}

// Every event made this way has uid "u1" and summary "S".
Event timed(int y, int m, int d, int h, int mi) {
    return testing::event_at("u1", "S", y, m, d, h, mi);
}

TEST(CalendarWriter, EmptyLists) {
    const Config config;
    // Empty lists still give a complete calendar; vCalendar output has version 1.0 and no CALSCALE
    // line.
    EXPECT_EQ(write_icalendar({}, config),
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Veyla//Desktop Organizer//EN\r\nCALSCALE:GREGORIAN\r\n"
              "END:VCALENDAR\r\n");
    EXPECT_EQ(write_vcalendar({}, config),
              "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nPRODID:-//Veyla//Desktop Organizer//EN\r\nEND:VCALENDAR\r\n");
}

TEST(CalendarWriter, FullIcalendarEvent) {
    Config config;
    config.default_reminder_min = 25;
    Event ev = timed(2026, 3, 7, 9, 30);
    ev.uid = "a;b";
    ev.summary = "Team, sync";
    ev.end_hour = 10;
    ev.location = "Room 1";
    ev.description = "x\ny";
    ev.categories = "Work";
    ev.sound = "/s.ogg";
    ev.freq = "DAILY";
    ev.interval = 2;
    ev.count = 5;
    ev.reminder = -2;
    // Reminder -2 writes the DEFAULT keyword plus a concrete VALARM from the config's 25 minutes,
    // and the alarm text repeats the escaped summary.
    EXPECT_EQ(lines_of(write_icalendar({ev}, config)),
              (std::vector<std::string>{
                  "BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Veyla//Desktop Organizer//EN", "CALSCALE:GREGORIAN",
                  "BEGIN:VEVENT", "UID:a\\;b", "SUMMARY:Team\\, sync", "DTSTART:20260307T093000",
                  "DTEND:20260307T103000", "LOCATION:Room 1", "DESCRIPTION:x\\ny", "CATEGORIES:Work",
                  "X-VEYLA-SOUND:/s.ogg", "RRULE:FREQ=DAILY;INTERVAL=2;COUNT=5", "X-VEYLA-REMINDER:DEFAULT",
                  "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Team\\, sync", "TRIGGER:-PT25M", "END:VALARM",
                  "END:VEVENT", "END:VCALENDAR"}));
}

TEST(CalendarWriter, AllDayEnds) {
    Event ev = timed(2026, 3, 1, 0, 0);
    ev.all_day = true;
    ev.end_day = 2;
    const std::string text = write_icalendar({ev}, Config{});
    // The inclusive end day 2 is written as the exclusive 3rd and reads back as 2.
    EXPECT_TRUE(has_line(text, "DTSTART;VALUE=DATE:20260301"));
    EXPECT_TRUE(has_line(text, "DTEND;VALUE=DATE:20260303"));
    const auto back = parse_calendar(text);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].end_day, 2);
    ev.end_month = 2;
    ev.end_day = 20;
    // An end before the start is written as the day after the start.
    EXPECT_TRUE(has_line(write_icalendar({ev}, Config{}), "DTEND;VALUE=DATE:20260302"));
    ev.start_month = ev.end_month = 12;
    ev.start_day = ev.end_day = 31;
    // The exclusive end after 31 December crosses into the next year.
    EXPECT_TRUE(has_line(write_icalendar({ev}, Config{}), "DTEND;VALUE=DATE:20270101"));
}

TEST(CalendarWriter, Triggers) {
    // Zero or negative gives PT0M; 90 is not whole hours and 1500, 25 hours, is not whole days, so
    // both stay in minutes.
    const std::pair<int, const char*> cases[] = {
        {0, "PT0M"},     {-5, "PT0M"},    {45, "-PT45M"}, {90, "-PT90M"},
        {120, "-PT2H"},  {1440, "-P1D"},  {2880, "-P2D"}, {1500, "-PT1500M"},
    };
    for (const auto& [minutes, text] : cases) EXPECT_EQ(format_trigger(minutes), text) << minutes;
    Event ev = timed(2026, 1, 1, 9, 0);
    ev.reminder = -1;
    const std::string none = write_icalendar({ev}, Config{});
    EXPECT_TRUE(has_line(none, "X-VEYLA-REMINDER:NONE"));
    // A reminder of -1 writes the NONE keyword and no alarm block.
    EXPECT_EQ(none.find("VALARM"), std::string::npos);
    Config config;
    config.default_reminder_min = 120;
    ev.reminder = -2;
    const std::string def = write_icalendar({ev}, config);
    EXPECT_TRUE(has_line(def, "TRIGGER:-PT2H"));
    // The default is written as the concrete -PT2H but reads back as -2 through the keyword.
    EXPECT_EQ(parse_calendar(def)[0].reminder, -2);
}

TEST(CalendarWriter, Folding) {
    Event ev = timed(2026, 1, 1, 9, 0);
    ev.summary = std::string(100, 'a');
    auto lines = lines_of(write_icalendar({ev}, Config{}));
    // "SUMMARY:" is 8 octets, so the first physical line holds 66 summary octets for 74 in all,
    // and the rest follows after one space.
    auto it = std::find(lines.begin(), lines.end(), "SUMMARY:" + std::string(66, 'a'));
    ASSERT_NE(it, lines.end());
    EXPECT_EQ(it->size(), 74u);
    EXPECT_EQ(*(it + 1), " " + std::string(34, 'a'));
    // Octets 66-68 of the summary form one character: the cut moves before it.
    ev.summary = std::string(65, 'b') + "\xE2\x82\xAC" + std::string(20, 'c');
    lines = lines_of(write_icalendar({ev}, Config{}));
    it = std::find(lines.begin(), lines.end(), "SUMMARY:" + std::string(65, 'b'));
    ASSERT_NE(it, lines.end());
    // The cut moves back one octet, so this line has 73 octets.
    EXPECT_EQ(it->size(), 73u);
    EXPECT_EQ(*(it + 1), " \xE2\x82\xAC" + std::string(20, 'c'));
    // Long lines: every physical line at most 74 octets, never split inside a character.
    std::string out;
    std::string long_line = "DESCRIPTION:";
    // Alternates two-octet and four-octet UTF-8 sequences so that cuts fall inside characters
    // unless moved.
    for (int i = 0; i < 300; ++i) long_line += (i % 3 ? "\xC3\xA9" : "\xF0\x9F\x98\x80");
    write_folded_line(out, long_line);
    std::string rejoined;
    bool first = true;
    for (const std::string& l : lines_of(out)) {
        EXPECT_LE(l.size(), 74u);
        const std::string piece = first ? l : l.substr(1);
        if (!first) {
            EXPECT_EQ(l[0], ' ');
        }
        ASSERT_FALSE(piece.empty());
        // Continuation octets have the form 10xxxxxx; a piece may not start with one.
        EXPECT_NE(static_cast<unsigned char>(piece[0]) & 0xC0, 0x80) << "piece starts inside a character";
        rejoined += piece;
        first = false;
    }
    EXPECT_EQ(rejoined, long_line);
    // A run of continuation octets longer than a piece cannot move the cut.
    out.clear();
    write_folded_line(out, "X:" + std::string(200, '\x80'));
    // Here only the length bound is checked, since the octets are not valid UTF-8.
    for (const std::string& l : lines_of(out)) EXPECT_LE(l.size(), 74u);
}

TEST(CalendarWriter, EscapeText) {
    // Newline, comma, semicolon and backslash are escaped, tab becomes a space, CR and other
    // control octets are dropped, and DEL and high octets pass through.
    EXPECT_EQ(escape_text("a\nb,c\td;e\\f\rg\x01h\x7f\xC3\xA9"), "a\\nb\\,c d\\;e\\\\fgh\x7f\xC3\xA9");
}

TEST(CalendarWriter, WeeklyRulesInBothFormats) {
    Event ev = timed(2026, 1, 5, 9, 0);
    ev.freq = "WEEKLY";
    ev.byday = "mo,we";
    ev.count = 5;
    EXPECT_TRUE(has_line(write_icalendar({ev}, Config{}), "RRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=5"));
    // Day codes are upper-cased; vCalendar writes W1, the days, and #count.
    EXPECT_TRUE(has_line(write_vcalendar({ev}, Config{}), "RRULE:W1 MO WE #5"));
    ev.count = 0;
    ev.until = "20261231";
    // vCalendar UNTIL gets T235959 appended, while iCalendar keeps the bare date.
    EXPECT_TRUE(has_line(write_vcalendar({ev}, Config{}), "RRULE:W1 MO WE 20261231T235959"));
    EXPECT_TRUE(has_line(write_icalendar({ev}, Config{}), "RRULE:FREQ=WEEKLY;BYDAY=MO,WE;UNTIL=20261231"));
}

TEST(CalendarWriter, LowerCaseWeeklyKeepsItsDays) {
    Event ev = timed(2026, 1, 5, 9, 0);
    ev.freq = "weekly";
    ev.byday = "MO,WE";
    const std::string text = write_icalendar({ev}, Config{});
    // FREQ is upper-cased before BYDAY is considered, so the days are written and read back;
    // vCalendar writes #0 when there is no count.
    EXPECT_TRUE(has_line(text, "RRULE:FREQ=WEEKLY;BYDAY=MO,WE"));
    const auto back = parse_calendar(text);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].byday, "MO,WE");
    EXPECT_TRUE(has_line(write_vcalendar({ev}, Config{}), "RRULE:W1 MO WE #0"));
}

TEST(CalendarWriter, RulePartsCannotSplitTheLine) {
    Event ev = timed(2026, 1, 5, 9, 0);
    ev.freq = "WEEKLY";
    ev.byday = "MO\r\nX-INJECTED:1";
    const std::string text = write_icalendar({ev}, Config{});
    // CR and LF are removed from rule parts, so no new property line can be started.
    EXPECT_TRUE(has_line(text, "RRULE:FREQ=WEEKLY;BYDAY=MOX-INJECTED:1"));
    EXPECT_FALSE(has_line(text, "X-INJECTED:1"));
}

TEST(CalendarWriter, VcalendarAlarms) {
    Event ev = timed(2026, 3, 1, 0, 10);
    ev.reminder = 20;
    // 00:10 minus 20 minutes crosses into 28 February 2026.
    EXPECT_TRUE(has_line(write_vcalendar({ev}, Config{}), "DALARM:20260228T235000;;0;S"));
    Event all_day = timed(2026, 3, 1, 0, 0);
    all_day.all_day = true;
    all_day.reminder = 30;
    all_day.end_day = 2;
    Config config;
    config.all_day_reminder_hour = 9;
    const std::string text = write_vcalendar({all_day}, config);
    // All-day alarms count back from the configured 09:00: 30 minutes before gives 08:30, and
    // vCalendar writes all-day bounds as 00:00 to 23:59 on the inclusive end day.
    EXPECT_TRUE(has_line(text, "DALARM:20260301T083000;;0;S"));
    EXPECT_TRUE(has_line(text, "DTSTART:20260301T000000"));
    EXPECT_TRUE(has_line(text, "DTEND:20260302T235900"));
    ev.reminder = 3 * 1440 + 15;
    // 3 days and 15 minutes before 1 March 00:10 is 25 February 23:55.
    EXPECT_TRUE(has_line(write_vcalendar({ev}, Config{}), "DALARM:20260225T235500;;0;S"));
    ev.reminder = -1;
    EXPECT_EQ(write_vcalendar({ev}, Config{}).find("DALARM"), std::string::npos);
}

TEST(CalendarWriter, EmptyUidAndSummary) {
    Event ev = timed(2026, 1, 1, 9, 0);
    ev.uid.clear();
    ev.summary.clear();
    ev.reminder = 5;
    // An empty summary writes "Event" with "Reminder" as the alarm text, and a new uid is
    // generated on each write without changing the caller's event.
    const std::string a = write_icalendar({ev}, Config{});
    const std::string b = write_icalendar({ev}, Config{});
    EXPECT_TRUE(has_line(a, "SUMMARY:Event"));
    EXPECT_TRUE(has_line(a, "DESCRIPTION:Reminder"));
    EXPECT_NE(a, b);  // a fresh uid on every write
    EXPECT_TRUE(ev.uid.empty());
    const auto back = parse_calendar(a);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].uid.rfind("ev-", 0), 0u);
    EXPECT_EQ(back[0].summary, "Event");
}

TEST(CalendarWriter, SaveThroughAtomicWrite) {
    testing_support::TempDir tmp;
    std::string error;
    // Missing parent directories such as "a" are created.
    EXPECT_TRUE(save_icalendar(tmp.file("a/cal.ics"), {timed(2026, 1, 1, 9, 0)}, Config{}, &error));
    EXPECT_TRUE(save_vcalendar(tmp.file("b.vcs"), {timed(2026, 1, 1, 9, 0)}, Config{}, &error));
    std::string text;
    ASSERT_TRUE(read_file(tmp.file("b.vcs"), text));
    EXPECT_NE(text.find("VERSION:1.0"), std::string::npos);
    // Saving onto an existing directory fails at the rename step.
    EXPECT_FALSE(save_icalendar(tmp.path(), {}, Config{}, &error));
    EXPECT_EQ(error.rfind("Rename error: ", 0), 0u);
}

}  // namespace
}  // namespace veyla
