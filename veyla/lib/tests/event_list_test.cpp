/*
 * Tests the event-list operations of veyla/lib/event_list.h. These cover loading a calendar file
 * into a caller-owned vector of Event, sorting, inserting or replacing by uid, duplicate
 * detection, importing iCalendar text, saving and exporting in a format chosen by file extension,
 * and listing and searching the events of a range of days including recurring ones. Events are
 * built by make through testing::event_at, and files live in a TempDir. Tests that pass an empty
 * path first point VEYLA_DATA_DIR into the temporary tree, so the default calendar location
 * resolves there.
 */
#include <gtest/gtest.h>

#include "veyla/lib/config.h"
#include "veyla/lib/event_list.h"
#include "veyla/lib/files.h"
#include "testing/fixtures.h"
#include "veyla/lib/tests/test_events.h"

namespace veyla {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;

// Timed at 09:00 unless told otherwise.
Event make(const char* uid, const char* summary, int y, int m, int d, int h = 9, int mi = 0, bool all_day = false) {
    return testing::event_at(uid, summary, y, m, d, h, mi, all_day);
}

// Wraps VEVENT text in a VCALENDAR envelope with CRLF line ends.
std::string ics(const std::string& body) {
    return "BEGIN:VCALENDAR\r\n" + body + "END:VCALENDAR\r\n";
}

TEST(EventList, LoadCalendar) {
    TempDir tmp;
    std::vector<Event> list{make("x", "x", 2026, 1, 1)};
    std::string error;
    // A failed load empties the list instead of keeping its old contents, and the error names the
    // path.
    EXPECT_FALSE(load_calendar(list, tmp.file("missing.ics"), &error));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(error, "Cannot open file: " + tmp.file("missing.ics"));
    ASSERT_TRUE(write_file_atomic(tmp.file("empty.ics"), ""));
    list.push_back(make("x", "x", 2026, 1, 1));
    // An empty file counts as a calendar with no events: success, and an empty list.
    EXPECT_TRUE(load_calendar(list, tmp.file("empty.ics")));
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(write_file_atomic(tmp.file("two.ics"),
                                  ics("BEGIN:VEVENT\r\nUID:late\r\nDTSTART:20260302T100000\r\nEND:VEVENT\r\n"
                                      "BEGIN:VEVENT\r\nUID:early\r\nDTSTART:20260301T100000\r\nEND:VEVENT\r\n")));
    // Loaded events are sorted by start, so "early" (1 March) comes first although the file lists
    // it second.
    EXPECT_TRUE(load_calendar(list, tmp.file("two.ics")));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].uid, "early");
    // With an empty path, load_calendar reads calendar.ics from VEYLA_DATA_DIR. The event there
    // has no UID and still loads.
    ScopedEnv data("VEYLA_DATA_DIR", tmp.path());
    ASSERT_TRUE(write_file_atomic(tmp.file("calendar.ics"), ics("BEGIN:VEVENT\r\nDTSTART:20260101\r\nEND:VEVENT\r\n")));
    EXPECT_TRUE(load_calendar(list, ""));
    EXPECT_EQ(list.size(), 1u);
}

// A calendar up to the read bound loads; a larger one is a file that cannot
// be opened, refused before it is read.
TEST(EventList, LoadCalendarUpToTheReadBound) {
    TempDir tmp;
    const std::string head = ics("BEGIN:VEVENT\r\nUID:one\r\nDTSTART:20260301T100000\r\nEND:VEVENT\r\n");
    // Both files start with the same calendar text and differ only in total size: exactly
    // base::default_read_limit bytes, and one byte more.
    const std::string at = tmp.sparse("at.ics", base::default_read_limit, head);
    const std::string past = tmp.sparse("past.ics", base::default_read_limit + 1, head);
    std::vector<Event> list;
    std::string error;
    ASSERT_TRUE(load_calendar(list, at, &error)) << error;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].uid, "one");
    // The list from the previous load is emptied by this failure too.
    EXPECT_FALSE(load_calendar(list, past, &error));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(error, "Cannot open file: " + past);
}

TEST(EventList, OrderOfTheList) {
    std::vector<Event> list{
        make("1", "b", 2026, 1, 2, 8), make("2", "Zed", 2026, 1, 1, 9), make("3", "alpha", 2026, 1, 1, 9),
        make("4", "all", 2026, 1, 1, 23, 0, true), make("5", "x", 2025, 12, 31, 23, 59),
        make("6", "early", 2026, 1, 1, 8, 59),
    };
    // The expected order "546321" runs by date, then time. On 1 January the all-day event 4 leads
    // despite its 23:00 hour, then 6 at 08:59. At 09:00, "alpha" comes before "Zed", which a plain
    // byte comparison would reverse since 'Z' < 'a'. Event 1 on 2 January comes last.
    sort_events(list);
    std::string order;
    for (const Event& ev : list) order += ev.uid;
    EXPECT_EQ(order, "546321");
}

TEST(EventList, SetEventsFillsUids) {
    std::vector<Event> list;
    // The blank uid receives a generated "ev-" id, and the result is sorted, so "keep" (1 January)
    // comes first.
    set_events(list, {make("", "b", 2026, 1, 2), make("keep", "a", 2026, 1, 1)});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].uid, "keep");
    EXPECT_EQ(list[1].uid.rfind("ev-", 0), 0u);
}

TEST(EventList, UpsertFindRemove) {
    std::vector<Event> list;
    // An empty uid gets a generated "ev-" id, which is returned. An empty summary becomes
    // "Untitled Event".
    const std::string uid = upsert_event(list, make("", "", 2026, 1, 1));
    EXPECT_EQ(uid.rfind("ev-", 0), 0u);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].summary, "Untitled Event");
    Event changed = make(uid.c_str(), "Renamed", 2026, 2, 1);
    // The same uid replaces the stored event in place, so the size stays 1.
    EXPECT_EQ(upsert_event(list, std::move(changed)), uid);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].summary, "Renamed");
    upsert_event(list, make("dup", "first", 2026, 1, 1));
    // push_back bypasses upsert to make a second "dup". find_event returns the first match, and
    // remove_event removes only that one, leaving "second".
    list.push_back(make("dup", "second", 2026, 3, 1));
    ASSERT_NE(find_event(list, "dup"), nullptr);
    EXPECT_EQ(find_event(list, "dup")->summary, "first");
    // Exercises the const overload of find_event.
    const std::vector<Event>& read_only = list;
    EXPECT_EQ(find_event(read_only, "none"), nullptr);
    EXPECT_TRUE(remove_event(list, "dup"));
    ASSERT_NE(find_event(list, "dup"), nullptr);
    EXPECT_EQ(find_event(list, "dup")->summary, "second");
    EXPECT_FALSE(remove_event(list, "none"));
    EXPECT_EQ(list.size(), 2u);
}

TEST(EventList, DuplicateTest) {
    const std::vector<Event> list{make("a", "Dentist", 2026, 1, 1, 9, 30), make("b", "Holiday", 2026, 1, 2, 0, 0, true)};
    // A duplicate has the same summary ignoring case and the same start date and time. One minute
    // apart, or a different all-day flag, is not a duplicate. Between all-day events the time is
    // ignored (14:00 still matches the holiday). A matching non-empty uid alone is enough, but an
    // empty uid never matches by uid.
    EXPECT_TRUE(is_duplicate_event(list, make("other", "DENTIST", 2026, 1, 1, 9, 30)));
    EXPECT_FALSE(is_duplicate_event(list, make("other", "Dentist", 2026, 1, 1, 9, 31)));
    EXPECT_FALSE(is_duplicate_event(list, make("other", "Dentist", 2026, 1, 1, 9, 30, true)));
    EXPECT_TRUE(is_duplicate_event(list, make("other", "holiday", 2026, 1, 2, 14, 0, true)));
    EXPECT_TRUE(is_duplicate_event(list, make("a", "Anything", 2030, 5, 5)));
    EXPECT_FALSE(is_duplicate_event(list, make("", "Anything", 2030, 5, 5)));
}

TEST(EventList, Import) {
    std::vector<Event> list{make("z", "Zed", 2027, 1, 1)};
    const std::string text = ics(
        "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Same\r\nDTSTART:20260101T090000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Same\r\nDTSTART:20260101T090000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:b\r\nSUMMARY:Year zero\r\nDTSTART:00000101T090000\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nSUMMARY:Fresh\r\nDTSTART:20260102T090000\r\nEND:VEVENT\r\n");
    // Of four parsed events, the repeated "a" is a duplicate and the year-0 start is invalid. "a"
    // and "Fresh" are added beside "z", giving three.
    const ImportCounts counts = import_events(list, text);
    EXPECT_EQ(counts.parsed, 4);
    EXPECT_EQ(counts.imported, 2);
    EXPECT_EQ(counts.duplicates, 1);
    EXPECT_EQ(counts.invalid, 1);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].uid, "a");  // sorted after the import
    EXPECT_EQ(list[2].uid, "z");
    std::string error;
    // A missing file yields all-zero counts and the same open error text as load_calendar.
    const ImportCounts none = import_events_file(list, "/nonexistent.ics", &error);
    EXPECT_EQ(none.parsed + none.imported + none.duplicates + none.invalid, 0);
    EXPECT_EQ(error, "Cannot open file: /nonexistent.ics");
}

TEST(EventList, SaveAndExportChooseFormatByExtension) {
    TempDir tmp;
    const std::vector<Event> list{make("a", "A", 2026, 1, 1), make("b", "B", 2026, 1, 2)};
    const Config config;
    std::string text;
    // The extension is matched without regard to case, and only the last one counts. ".VCS" writes
    // VERSION:1.0, while "x.vcs.bak" falls back to VERSION:2.0.
    ASSERT_TRUE(save_events_file(list, tmp.file("x.VCS"), config));
    ASSERT_TRUE(read_file(tmp.file("x.VCS"), text));
    EXPECT_NE(text.find("VERSION:1.0"), std::string::npos);
    ASSERT_TRUE(save_events_file(list, tmp.file("x.vcs.bak"), config));
    ASSERT_TRUE(read_file(tmp.file("x.vcs.bak"), text));
    EXPECT_NE(text.find("VERSION:2.0"), std::string::npos);
    // Only the event with the requested uid is written.
    ASSERT_TRUE(export_event(list, tmp.file("one.vcs"), "b", config));
    ASSERT_TRUE(read_file(tmp.file("one.vcs"), text));
    EXPECT_NE(text.find("UID:b"), std::string::npos);
    EXPECT_EQ(text.find("UID:a"), std::string::npos);
    std::string error;
    // The error pointer is optional; an unknown uid fails with or without it.
    EXPECT_FALSE(export_event(list, tmp.file("none.ics"), "missing", config, &error));
    EXPECT_EQ(error, "Event not found");
    EXPECT_FALSE(export_event(list, tmp.file("none.ics"), "missing", config));
    // The data directory does not exist yet, so save_events with an empty path must create it
    // before the default path can be read back.
    ScopedEnv data("VEYLA_DATA_DIR", tmp.path() + "/data");
    ASSERT_TRUE(save_events(list, config, ""));
    std::vector<Event> back;
    ASSERT_TRUE(load_calendar(back, ""));
    EXPECT_EQ(back.size(), 2u);
}

TEST(EventList, EventsOnDayInDayOrder) {
    Event weekly = make("w", "weekly", 2025, 12, 1, 7, 0);
    weekly.freq = "WEEKLY";
    weekly.byday = "TH";
    const std::vector<Event> list{
        make("t2", "beta", 2026, 1, 1, 10, 0), make("t1", "Alpha", 2026, 1, 1, 10, 0), make("d", "day", 2026, 1, 1, 23, 0, true),
        make("o", "other day", 2026, 1, 2), weekly,
    };
    std::string order;
    // events_on_day yields indices into list. The expected "d w t1 t2" puts the all-day event
    // first, then the weekly Thursday rule at 07:00 (1 January 2026 is a Thursday), then the two
    // 10:00 events with "Alpha" before "beta" ignoring case. "o" on another day is left out.
    for (int32_t i : events_on_day(list, 2026, 1, 1)) order += list[static_cast<std::size_t>(i)].uid + " ";
    EXPECT_EQ(order, "d w t1 t2 ");
}

TEST(EventList, Search) {
    Event daily = make("daily", "Standup", 2026, 1, 1, 9, 30);
    daily.freq = "DAILY";
    Event described = make("desc", "Lunch", 2026, 1, 3, 12, 0);
    described.description = "with the TEAM";
    Event cat = make("cat", "Gym", 2026, 1, 2, 18, 0);
    cat.categories = "Health";
    const std::vector<Event> list{daily, described, cat};
    // Searches three days from 1 January. The query is trimmed and matched ignoring case against
    // the description. Each hit records the uid, the index into list and the day.
    auto hits = search_events(list, 2026, 1, 1, 3, " team ");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].uid, "desc");
    EXPECT_EQ(hits[0].index, 1);
    EXPECT_EQ(hits[0].day, 3);
    // An empty query matches every occurrence in range. Hits are ordered by day, then time.
    hits = search_events(list, 2026, 1, 1, 3, "");
    EXPECT_EQ(hits.size(), 5u);  // three standups, the gym and the lunch
    EXPECT_EQ(hits[1].uid, "daily");  // 2 January: the standup at 09:30 before the gym at 18:00
    EXPECT_EQ(hits[2].uid, "cat");
    // A length of 0 still covers the start day, while 1000 days is cut to 730: the daily standup
    // gives one hit per day searched.
    EXPECT_EQ(search_events(list, 2026, 1, 1, 0, "standup").size(), 1u);
    EXPECT_EQ(search_events(list, 2026, 1, 1, 1000, "standup").size(), 730u);
    // Categories are searched too, ignoring case.
    EXPECT_EQ(search_events(list, 2026, 1, 1, 30, "health").size(), 1u);
}

}  // namespace
}  // namespace veyla
