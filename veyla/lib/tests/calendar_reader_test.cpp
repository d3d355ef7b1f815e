/*
 * Tests parse_calendar and its helpers for unfolding, unescaping, quoted-printable decoding,
 * date-time and duration parsing against fixture files and small inline calendars. The helper one
 * wraps property lines in a single VEVENT, and single also expects exactly one parsed event. The
 * fixture sets a central-European TZ for every test so that UTC values convert predictably. The
 * reminder encoding these tests pin down is -1 for none, -2 for the default, and otherwise minutes
 * before the start.
 */
#include <gtest/gtest.h>

#include <string>

#include "veyla/lib/calendar_reader.h"
#include "veyla/lib/date.h"
#include "veyla/lib/files.h"
#include "testing/fixtures.h"
#include "veyla/lib/tests/test_events.h"

#ifndef VEYLA_TEST_FIXTURES
#error "VEYLA_TEST_FIXTURES must name the fixtures directory"
#endif

namespace veyla {
namespace {

using testing_support::ScopedEnv;

// On a read failure it records a test failure and still returns the empty text, so the size
// assertion that follows fails instead of crashing.
std::string fixture(const char* name) {
    std::string text;
    EXPECT_TRUE(read_file(std::string(VEYLA_TEST_FIXTURES) + "/" + name, text)) << name;
    return text;
}

// One VEVENT around the given property lines.
std::vector<Event> one(const std::string& lines) {
    // The caller must end every property line with its own line end, because the lines are pasted
    // in unchanged.
    return parse_calendar("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\nEND:VCALENDAR\r\n");
}

Event single(const std::string& lines) {
    const std::vector<Event> events = one(lines);
    EXPECT_EQ(events.size(), 1u);
    // Returns a default Event when nothing parsed, so later expectations compare against defaults
    // instead of indexing an empty vector.
    return events.empty() ? Event{} : events[0];
}

class CalendarReader : public ::testing::Test {
protected:
    // TZ stays set for each test's lifetime, so "Z" times become CET (+1) in winter and CEST (+2)
    // in summer.
    ScopedEnv tz{"TZ", std::string(testing::kCentralEurope)};
};

TEST_F(CalendarReader, DesktopExport) {
    const std::vector<Event> events = parse_calendar(fixture("desktop_export.ics"));
    ASSERT_EQ(events.size(), 3u);

    const Event& dentist = events[0];
    EXPECT_EQ(dentist.uid, "3f1c2a9e-5b7d-4e21-9a0c-2d1f6b7c8e90");
    EXPECT_EQ(dentist.summary, "Dentist, Dr. Meier");
    EXPECT_EQ(dentist.location, "Hauptstra\xC3\x9F" "e 5; 2nd floor");
    EXPECT_EQ(dentist.description,
              "Bring the insurance card and the X-ray pictures from last year . Parking behind the building, "
              "entrance on the left.\nCall if late.");
    EXPECT_EQ(dentist.categories, "Health");
    EXPECT_FALSE(dentist.all_day);
    EXPECT_EQ(dentist.start_hour, 8);  // the TZID parameter is not consulted
    EXPECT_EQ(dentist.start_minute, 30);
    EXPECT_EQ(dentist.end_hour, 9);
    EXPECT_EQ(dentist.end_minute, 15);
    EXPECT_EQ(dentist.freq, "WEEKLY");
    EXPECT_EQ(dentist.interval, 2);
    EXPECT_EQ(dentist.byday, "MO,WE");
    EXPECT_EQ(dentist.until, "20261231");
    // 1560 minutes is 1 day and 2 hours.
    EXPECT_EQ(dentist.reminder, 1560);  // the last TRIGGER of all VALARMs
    EXPECT_EQ(dentist.sound, "/home/u/sounds/ring.ogg");

    const Event& holiday = events[1];
    EXPECT_TRUE(holiday.all_day);
    EXPECT_EQ(holiday.start_day, 1);
    EXPECT_EQ(holiday.end_month, 5);
    EXPECT_EQ(holiday.end_day, 1);  // exclusive end turned inclusive
    EXPECT_EQ(holiday.reminder, -2);
    EXPECT_EQ(holiday.start_hour, 0);

    const Event& call = events[2];
    EXPECT_EQ(call.start_hour, 10);  // 09:00 UTC is 10:00 in CET
    EXPECT_EQ(call.end_hour, 10);
    EXPECT_EQ(call.end_minute, 45);
    EXPECT_EQ(call.reminder, 0);  // a trigger after the start
}

TEST_F(CalendarReader, LegacyVcalendar) {
    const std::vector<Event> events = parse_calendar(fixture("legacy.vcs"));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].summary, "Caf\xC3\xA9 mit Anna und Ben");
    // The decoded description keeps its CR LF pair as text.
    EXPECT_EQ(events[0].description, "Zeile eins\r\nzweite Zeile= Ende");
    EXPECT_EQ(events[0].freq, "WEEKLY");
    EXPECT_EQ(events[0].byday, "SU");
    EXPECT_EQ(events[0].count, 4);
    EXPECT_EQ(events[0].reminder, 15);  // the first of AALARM/DALARM wins
    EXPECT_EQ(events[0].categories, "PERSONAL");
    EXPECT_EQ(events[1].freq, "YEARLY");
    EXPECT_EQ(events[1].count, 0);
    EXPECT_FALSE(events[1].all_day);
    // 180 minutes is three hours.
    EXPECT_EQ(events[1].reminder, 180);
    EXPECT_EQ(events[2].freq, "DAILY");
    EXPECT_EQ(events[2].until, "20261231");
    EXPECT_EQ(events[2].reminder, 20);
}

TEST_F(CalendarReader, UnfoldingAndLineEnds) {
    // Unfolding removes the line end together with the one leading space, or the tab on the next
    // line.
    EXPECT_EQ(single("UID:x\nDTSTART:20260101\nDESCRIPTION:ab\n cd\n").description, "abcd");
    EXPECT_EQ(single("UID:x\r\nDTSTART:20260101\r\nDESCRIPTION:ab\r\n\tcd\r\n").description, "abcd");
    const Event qp = single("DTSTART:20260101\r\nSUMMARY;ENCODING=QUOTED-PRINTABLE:Caf=C3=A9=\r\n au lait\r\n");
    EXPECT_EQ(qp.summary, "Caf\xC3\xA9 au lait");
    // An empty line starts a logical line of its own, which a continuation then extends.
    EXPECT_EQ(unfold_lines("A:1\r\n\r\n B\r\nC:=\r\nD"), (std::vector<std::string>{"A:1", "B", "C:=", "D"}));
    EXPECT_EQ(unfold_lines("A:1\n\nB:2"), (std::vector<std::string>{"A:1", "", "B:2"}));
    // A line ending in "=" on a QUOTED-PRINTABLE property joins the next physical line without a
    // separator; "c" has no "=" so "d" starts a new line, while "C:=" above is not
    // quoted-printable and does not join.
    EXPECT_EQ(unfold_lines("X;QUOTED-PRINTABLE:a=\nb=\nc\nd"), (std::vector<std::string>{"X;QUOTED-PRINTABLE:abc", "d"}));
    // An editor's byte-order mark before a file that starts with its event.
    const std::vector<Event> marked =
        parse_calendar("\xEF\xBB\xBF" "BEGIN:VEVENT\r\nSUMMARY:Marked\r\nDTSTART:20260101\r\nEND:VEVENT\r\n");
    // The byte-order mark is stripped, and an event without a VCALENDAR wrapper is still read.
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0].summary, "Marked");
}

TEST_F(CalendarReader, TextValues) {
    EXPECT_EQ(single("DTSTART:20260101\r\nSUMMARY:a\\,b\\;c\\nd\\Ne\\\\f\\x\\\r\n").summary, "a,b;c\nd\ne\\fx\\");
    EXPECT_EQ(unescape_text("end\\"), "end\\");
    // Lower-case hex is accepted, an invalid pair such as "=zz" stays literal, and a final "=" is
    // dropped.
    EXPECT_EQ(decode_quoted_printable("a=3d=3Db=zz="), "a==b=zz");
    // UID values are taken raw, without unescaping.
    EXPECT_EQ(single("DTSTART:20260101\r\nUID:a\\,b\r\n").uid, "a\\,b");
    // Only the first of several categories is kept.
    EXPECT_EQ(single("DTSTART:20260101\r\nCATEGORIES:Work,Personal\r\n").categories, "Work");
    // A summary of blanks only is replaced by "Untitled Event".
    EXPECT_EQ(single("DTSTART:20260101\r\nSUMMARY:  \r\n").summary, "Untitled Event");
    const Event noid = single("DTSTART:20260101\r\n");
    // A missing UID is replaced by a generated one beginning "ev-".
    EXPECT_EQ(noid.uid.rfind("ev-", 0), 0u);
    // A ':' inside a quoted parameter ends the head early.
    EXPECT_EQ(single("DTSTART:20260101\r\nLOCATION;ALTREP=\"http://x\":Room\r\n").location, "//x\":Room");
}

TEST_F(CalendarReader, StartsAndEnds) {
    // A date DTEND is exclusive: the 3rd becomes an inclusive end on the 2nd.
    Event e = single("DTSTART;VALUE=DATE:20260301\r\nDTEND;VALUE=DATE:20260303\r\n");
    EXPECT_TRUE(e.all_day);
    EXPECT_EQ(e.end_day, 2);
    // A date DTEND equal to the start still ends on the start day, not the day before.
    e = single("DTSTART;VALUE=DATE:20260301\r\nDTEND;VALUE=DATE:20260301\r\n");
    EXPECT_EQ(e.end_day, 1);
    e = single("DTSTART:20260305T100000\r\nDTEND:20260301T100000\r\n");
    EXPECT_EQ(e.end_day, 1);  // stored as read
    // Without an end, a timed event lasts one hour: 23:30 ends at 00:30 on the next day.
    e = single("DTSTART:20260301T233000\r\n");
    EXPECT_EQ(e.end_day, 2);
    EXPECT_EQ(e.end_hour, 0);
    EXPECT_EQ(e.end_minute, 30);
    // DURATION is added to the start: 23:30 plus 45 minutes is 00:15 on the 2nd.
    e = single("DTSTART:20260301T233000\r\nDURATION:PT45M\r\n");
    EXPECT_EQ(e.end_day, 2);
    EXPECT_EQ(e.end_hour, 0);
    EXPECT_EQ(e.end_minute, 15);
    // For an all-day event, P1D covers only the start day and P2D ends on the second day.
    e = single("DTSTART;VALUE=DATE:20260301\r\nDURATION:P1D\r\n");
    EXPECT_EQ(e.end_day, 1);
    e = single("DTSTART;VALUE=DATE:20260301\r\nDURATION:P2D\r\n");
    EXPECT_EQ(e.end_day, 2);
    e = single("DTSTART;VALUE=DATE:20260301\r\n");
    EXPECT_EQ(e.end_day, 1);
    e = single("DTSTART:20260228T230000\r\nDURATION:PT2H\r\nDTEND:20260228T233000\r\n");
    EXPECT_EQ(e.end_minute, 30);  // DURATION only counts without an end
}

TEST_F(CalendarReader, DateTimeValues) {
    Event e = single("DTSTART:20260310T090000Z\r\n");
    // 09:00Z in March is 10:00 CET.
    EXPECT_EQ(e.start_hour, 10);
    e = single("DTSTART;TZID=Europe/Berlin:20260310T090000\r\n");
    // A TZID value is taken as local wall time without conversion.
    EXPECT_EQ(e.start_hour, 9);
    e = single("DTSTART:20260701T090000Z\r\n");  // CEST in summer
    EXPECT_EQ(e.start_hour, 11);
    e = single("DTSTART:20260101T003000Z\r\n");
    EXPECT_EQ(e.start_year, 2026);
    EXPECT_EQ(e.start_hour, 1);
    e = single("DTSTART:20251231T233000Z\r\n");  // crosses the year in local time
    EXPECT_EQ(e.start_year, 2026);
    EXPECT_EQ(e.start_day, 1);
    EXPECT_EQ(e.start_hour, 0);
    // The spring-forward day: clocks jump from 02:00 to 03:00 at 01:00 UTC.
    const std::pair<const char*, std::pair<int, int>> dst_day[] = {
        {"20260329T005900Z", {1, 59}}, {"20260329T010000Z", {3, 0}}, {"20260329T013000Z", {3, 30}},
        {"20261025T003000Z", {2, 30}}, {"20261025T013000Z", {2, 30}}, {"20261025T020000Z", {3, 0}},
    };
    // On 25 October the clocks fall back, so 00:30Z (CEST) and 01:30Z (CET) both read 02:30.
    for (const auto& [utc, local] : dst_day) {
        e = single(std::string("DTSTART:") + utc + "\r\n");
        EXPECT_EQ(std::make_pair(e.start_hour, e.start_minute), local) << utc;
    }
    // An impossible day is clamped to the month's last day: 2026 is not a leap year, so 30
    // February becomes the 28th.
    e = single("DTSTART;VALUE=DATE:20260230\r\n");
    EXPECT_EQ(e.start_month, 2);
    EXPECT_EQ(e.start_day, 28);
    // Month 13 clamps to 12.
    e = single("DTSTART:20261301\r\n");
    EXPECT_EQ(e.start_month, 12);
    // A seven-digit date cannot be read, so the event has no start and is dropped.
    EXPECT_TRUE(one("DTSTART:2026030\r\n").empty());
    // Hour 25 clamps to 23 and minute 99 to 59; the time needs only HHMM, without seconds.
    e = single("DTSTART:20260301T2599\r\n");
    EXPECT_EQ(e.start_hour, 23);
    EXPECT_EQ(e.start_minute, 59);
}

TEST_F(CalendarReader, BrokenDateTimeLeavesEarlierStartIntact) {
    // A value with 8 digits and 'T' but too short for a time must not
    // overwrite the date already read.
    const Event e = single("DTSTART:20260310T0900\r\nDTSTART:20270101T09\r\n");
    EXPECT_EQ(e.start_year, 2026);
    EXPECT_EQ(e.start_month, 3);
    EXPECT_EQ(e.start_day, 10);
    EXPECT_EQ(e.start_hour, 9);
    // Sentinel values show that a failed parse leaves every output as it was.
    int y = 1, m = 2, d = 3, h = 4, mi = 5;
    bool is_date = true;
    EXPECT_FALSE(parse_ics_datetime("20270101T09", "", y, m, d, h, mi, is_date));
    EXPECT_TRUE(y == 1 && m == 2 && d == 3 && h == 4 && mi == 5 && is_date);
    EXPECT_FALSE(parse_ics_datetime("2027010", "", y, m, d, h, mi, is_date));
    EXPECT_EQ(y, 1);
}

TEST_F(CalendarReader, DroppedEvents) {
    // An event without DTSTART is dropped.
    EXPECT_TRUE(one("UID:a\r\nSUMMARY:no start\r\n").empty());
    // An event missing END:VEVENT is never emitted.
    EXPECT_TRUE(parse_calendar("BEGIN:VEVENT\r\nDTSTART:20260101\r\n").empty());
    // A BEGIN:VEVENT inside an open event discards the open one.
    const auto events = parse_calendar(
        "BEGIN:VEVENT\r\nUID:lost\r\nDTSTART:20260101\r\nBEGIN:VEVENT\r\nUID:kept\r\nDTSTART:20260102\r\nEND:VEVENT\r\n");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].uid, "kept");
    EXPECT_TRUE(parse_calendar("").empty());
    // Empty input, junk lines and a stray END:VEVENT all yield no events.
    EXPECT_TRUE(parse_calendar("garbage\r\n:::\r\nEND:VEVENT\r\n").empty());
}

TEST_F(CalendarReader, Triggers) {
    // Triggers after the start, or at it, give 0; -P1DT2H is 1560 minutes and -P1W is 10080.
    const std::pair<const char*, int> cases[] = {
        {"-PT15M", 15}, {"-P1DT2H", 1560}, {"PT5M", 0}, {"+PT0S", 0}, {"-P1W", 10080},
    };
    for (const auto& [trigger, reminder] : cases)
        EXPECT_EQ(single(std::string("DTSTART:20260101\r\nBEGIN:VALARM\r\nTRIGGER:") + trigger + "\r\nEND:VALARM\r\n")
                      .reminder,
                  reminder)
            << trigger;
    // An absolute DATE-TIME trigger is not turned into minutes; the reminder stays at the default
    // -2.
    EXPECT_EQ(single("DTSTART:20260101\r\nBEGIN:VALARM\r\nTRIGGER;VALUE=DATE-TIME:20251231T090000Z\r\nEND:VALARM\r\n")
                  .reminder,
              -2);
}

TEST_F(CalendarReader, Durations) {
    // Seconds round to the nearest minute (90 s to 2, 89 s to 1); case and surrounding blanks or
    // "+" are accepted, and large values saturate at 525600 minutes, 365 days.
    const std::pair<const char*, int> ok[] = {
        {"PT90S", 2},   {"PT89S", 1}, {"P1M", 0},      {"P2W", 20160}, {"P400D", 525600},
        {"-P1D", -1440}, {"pt1h30m", 90}, {" +PT1H ", 60}, {"P1H", 0},   {"P1DT", 1440},
        {"PT999999999999999999999H", 525600},
    };
    for (const auto& [text, minutes] : ok) {
        int m = -99;
        EXPECT_TRUE(parse_duration_minutes(text, m)) << text;
        EXPECT_EQ(m, minutes) << text;
    }
    // A rejected text leaves the output at its sentinel -99.
    for (const char* bad : {"", "P", "PT", "-", "+P", "P1", "PX", "1D", "P1D2", "P-1D", "P1.5D"}) {
        int m = -99;
        EXPECT_FALSE(parse_duration_minutes(bad, m)) << bad;
        EXPECT_EQ(m, -99);
    }
}

TEST_F(CalendarReader, VcalendarAlarms) {
    // An absolute AALARM 09:45 before a 10:00 start gives 15 minutes.
    EXPECT_EQ(single("DTSTART:20260101T100000\r\nAALARM:20260101T094500\r\n").reminder, 15);
    // Only the DALARM field before the first ';' is used as the alarm time.
    EXPECT_EQ(single("DTSTART:20260101T100000\r\nDALARM:20260101T094500;PT5M;2;Text\r\n").reminder, 15);
    // With an empty VALARM block present, the result is -2 rather than the AALARM's 15.
    EXPECT_EQ(single("DTSTART:20260101T100000\r\nAALARM:20260101T094500\r\nBEGIN:VALARM\r\nEND:VALARM\r\n").reminder, -2);
    // An alarm after the start gives the default -2, not 0 as a later VALARM trigger does.
    EXPECT_EQ(single("DTSTART:20260101T100000\r\nAALARM:20260101T100100\r\n").reminder, -2);
    // One minute over a week before the start gives -2, while exactly 10080 minutes on the next
    // line is kept.
    EXPECT_EQ(single("DTSTART:20260108T100000\r\nAALARM:20260101T095900\r\n").reminder, -2);
    EXPECT_EQ(single("DTSTART:20260108T100000\r\nAALARM:20260101T100000\r\n").reminder, 10080);
    // All-day events are measured from a fixed 09:00 when read.
    EXPECT_EQ(single("DTSTART;VALUE=DATE:20260101\r\nDALARM:20260101T083000\r\n").reminder, 30);
}

TEST_F(CalendarReader, ReminderKeywordAndSounds) {
    // The keyword is case-insensitive, and "none" (-1) overrides a VALARM trigger read before it.
    EXPECT_EQ(single("DTSTART:20260101\r\nBEGIN:VALARM\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\nX-VEYLA-REMINDER:none\r\n")
                  .reminder,
              -1);
    // DEFAULT written before the VALARM still wins over the trigger that follows.
    EXPECT_EQ(single("DTSTART:20260101\r\nX-VEYLA-REMINDER:DEFAULT\r\nBEGIN:VALARM\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n")
                  .reminder,
              -2);
    // A file URI loses its scheme in either case, a web URL gives no sound, and a plain path is
    // kept.
    EXPECT_EQ(single("DTSTART:20260101\r\nBEGIN:VALARM\r\nATTACH:FILE:///home/u/ring.ogg\r\nEND:VALARM\r\n").sound,
              "/home/u/ring.ogg");
    EXPECT_EQ(single("DTSTART:20260101\r\nBEGIN:VALARM\r\nATTACH:https://x/y.ogg\r\nEND:VALARM\r\n").sound, "");
    EXPECT_EQ(single("DTSTART:20260101\r\nBEGIN:VALARM\r\nATTACH:/plain/path.wav\r\nEND:VALARM\r\n").sound,
              "/plain/path.wav");
    // X-VEYLA-SOUND takes precedence over an ATTACH read after it, and X-QUILLMARSH-RINGTONE below
    // overrides an earlier ATTACH too.
    EXPECT_EQ(single("DTSTART:20260101\r\nX-VEYLA-SOUND:/a.ogg\r\nBEGIN:VALARM\r\nATTACH:file:///b.ogg\r\nEND:VALARM\r\n")
                  .sound,
              "/a.ogg");
    EXPECT_EQ(single("DTSTART:20260101\r\nBEGIN:VALARM\r\nATTACH:file:///b.ogg\r\nEND:VALARM\r\nX-QUILLMARSH-RINGTONE:/c.ogg\r\n")
                  .sound,
              "/c.ogg");
}

TEST_F(CalendarReader, RecurrenceRules) {
    // UNTIL keeps only its date part.
    Event e = single("DTSTART:20260101\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20261231T235959Z\r\n");
    EXPECT_EQ(e.freq, "WEEKLY");
    EXPECT_EQ(e.interval, 2);
    EXPECT_EQ(e.byday, "MO,WE");
    EXPECT_EQ(e.until, "20261231");
    // UNTIL keeps its date even when the UTC time would fall on the next local day.
    e = single("DTSTART:20260101\r\nRRULE:FREQ=DAILY;UNTIL=20261231T233000Z\r\n");
    EXPECT_EQ(e.until, "20261231");
    // The vCalendar 1.0 form: W2 is weekly every 2, the day codes become BYDAY, and #10 is the
    // count.
    e = single("DTSTART:20260101\r\nRRULE:W2 MO WE #10\r\n");
    EXPECT_EQ(e.freq, "WEEKLY");
    EXPECT_EQ(e.interval, 2);
    EXPECT_EQ(e.byday, "MO,WE");
    EXPECT_EQ(e.count, 10);
    e = single("DTSTART:20260101\r\nRRULE:D1 20261231T000000\r\n");
    EXPECT_EQ(e.freq, "DAILY");
    EXPECT_EQ(e.until, "20261231");
    e = single("DTSTART:20260101\r\nRRULE:FREQ=HOURLY\r\n");
    EXPECT_EQ(e.freq, "HOURLY");
    // Keys and FREQ are case-insensitive, an interval of 0 becomes 1, a negative count becomes 0,
    // and an UNTIL too short for a date is discarded.
    e = single("DTSTART:20260101\r\nRRULE:freq=daily;interval=0;count=-3;until=2026\r\n");
    EXPECT_EQ(e.freq, "DAILY");
    EXPECT_EQ(e.interval, 1);
    EXPECT_EQ(e.count, 0);
    EXPECT_EQ(e.until, "");
    // A second RRULE updates the first rather than replacing it: X3 changes only the interval, and
    // with 1+ the days read as MO.
    e = single("DTSTART:20260101\r\nRRULE:MP1 1+ MO #0\r\nRRULE:X3\r\n");
    EXPECT_EQ(e.freq, "MONTHLY");  // an unknown letter keeps the frequency
    EXPECT_EQ(e.interval, 3);
    EXPECT_EQ(e.byday, "MO");
    // A later RRULE overwrites the fields it names, in any key order.
    e = single("DTSTART:20260101\r\nRRULE:FREQ=MONTHLY\r\nRRULE:INTERVAL=4;FREQ=YEARLY\r\n");
    EXPECT_EQ(e.freq, "YEARLY");
    EXPECT_EQ(e.interval, 4);
}

TEST_F(CalendarReader, ReadEventsFile) {
    // Prefilled with two events to show that a failed read empties the output vector.
    std::vector<Event> events(2);
    std::string error;
    EXPECT_FALSE(read_events_file("/nonexistent/cal.ics", events, &error));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(error, "Cannot open file: /nonexistent/cal.ics");
    // The error pointer is optional.
    EXPECT_TRUE(read_events_file(std::string(VEYLA_TEST_FIXTURES) + "/legacy.vcs", events));
    EXPECT_EQ(events.size(), 3u);
}

}  // namespace
}  // namespace veyla
