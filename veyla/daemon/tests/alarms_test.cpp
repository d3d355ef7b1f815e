/*
 * Checks the alarm scheduling functions against a FiredState under UTC. next_occurrence turns an
 * event and the config into one Occurrence whose fire time is the occurrence time minus the lead,
 * and occurrence_key names it by uid, occurrence time and fire time. collect_due_occurrences marks
 * due event alarms in the fired map, takes due snoozes off the snooze list, and queues every alarm
 * it returns in state.waiting. next_fire_time and upcoming_occurrences then skip keys already
 * fired, so the same state is carried through successive calls.
 */
#include <gtest/gtest.h>

#include "veyla/daemon/fired_state.h"
#include "veyla/daemon/occurrence.h"
#include "veyla/daemon/tests/test_util.h"

namespace veyla {
namespace {

using test::local_time;

class Alarms : public ::testing::Test {
protected:
    // Pins the time zone to UTC so local_time gives the same epoch seconds on every host and no
    // daylight-saving shift moves the expected fire times.
    void SetUp() override { test::set_time_zone("UTC0"); }

    // Builds a one-day event lasting an hour from h:mi. reminder is the lead in minutes: the tests
    // use -1 for no alarm and -2 for the config default, and an empty freq gives a single
    // occurrence.
    static Event timed(const std::string& uid, int y, int mo, int d, int h, int mi, int reminder,
                       const std::string& freq = "") {
        Event e;
        e.uid = uid;
        e.summary = uid;
        e.start_year = e.end_year = y;
        e.start_month = e.end_month = mo;
        e.start_day = e.end_day = d;
        e.start_hour = h;
        e.start_minute = mi;
        e.end_hour = h + 1;
        e.freq = freq;
        e.reminder = reminder;
        return e;
    }

    Config config;
    FiredState state;
};

// Each row asks for the first alarm strictly after `after`. The 10:00 event with a 10-minute lead
// fires at 09:50, so it is found from 09:49:59 but not from 09:50 itself. The daily 09:00 event
// asked at 08:55 on the 5th has passed that day's 08:50 alarm and gives 08:50 on the 6th, while
// 08:49 still gets the 5th.
TEST_F(Alarms, NextOccurrenceTable) {
    const Event once = timed("once", 2026, 3, 10, 10, 0, 10);
    const Event at_start = timed("zero", 2026, 3, 10, 10, 0, 0);
    const Event off = timed("off", 2026, 3, 10, 10, 0, -1);
    const Event daily = timed("daily", 2026, 3, 1, 9, 0, 10, "DAILY");
    Event span = timed("span", 2026, 3, 10, 10, 0, 10);
    // Ends on the 12th, yet the table shows no alarm for the 11th or 12th once the start day's
    // alarm has passed.
    span.end_day = 12;
    // HOURLY is not a frequency next_occurrence accepts, so this event yields no alarm even well
    // before its start.
    const Event hourly = timed("hourly", 2026, 3, 10, 10, 0, 10, "HOURLY");
    struct Case {
        const char* name;
        const Event* event;
        int64_t after;
        int64_t fire;  // -1: the empty occurrence
    } cases[] = {
        {"strictly before the fire time", &once, local_time(2026, 3, 10, 9, 49, 59), local_time(2026, 3, 10, 9, 50)},
        {"exactly at the fire time", &once, local_time(2026, 3, 10, 9, 50), -1},
        {"lead 0 fires at the start", &at_start, local_time(2026, 3, 10, 9, 0), local_time(2026, 3, 10, 10, 0)},
        {"no reminder", &off, local_time(2026, 3, 1, 0, 0), -1},
        {"daily after today's alarm", &daily, local_time(2026, 3, 5, 8, 55), local_time(2026, 3, 6, 8, 50)},
        {"daily before today's alarm", &daily, local_time(2026, 3, 5, 8, 49), local_time(2026, 3, 5, 8, 50)},
        {"multi-day event only on its start", &span, local_time(2026, 3, 10, 12, 0), -1},
        {"unknown frequency", &hourly, local_time(2026, 3, 1, 0, 0), -1},
    };
    for (const Case& c : cases) {
        Occurrence o = next_occurrence(*c.event, config, c.after);
        EXPECT_EQ(o.fire_time, c.fire) << c.name;
        if (c.fire != -1) {
            // The gap between occurrence and fire time is the lead in seconds, for example 10
            // minutes gives 600.
            EXPECT_EQ(o.occurrence_time - o.fire_time, 60LL * o.lead_minutes) << c.name;
            EXPECT_FALSE(o.snoozed) << c.name;
            EXPECT_EQ(o.event.uid, c.event->uid) << c.name;
        } else {
            // An empty result is recognised by an occurrence time of -1 and a zero year.
            EXPECT_EQ(o.occurrence_time, -1) << c.name;
            EXPECT_EQ(o.year, 0) << c.name;
        }
    }
}

// The event repeats every second year from 2024-01-10, so after 2025-01-02 12:00 the next
// occurrence is 2026-01-10, 373 days on. The rows show the search reaches it only when the lead is
// at least 1440 minutes, one whole day; 1439 still misses it.
TEST_F(Alarms, RecurringScanWindowDependsOnLead) {
    // Every second year: the next occurrence lies 373 days after the date asked.
    Event e = timed("biennial", 2024, 1, 10, 9, 0, 0, "YEARLY");
    e.interval = 2;
    const int64_t after = local_time(2025, 1, 2, 12, 0);
    struct Case {
        int lead;
        bool found;
    } cases[] = {{10, false}, {1439, false}, {1440, true}, {2880, true}};
    for (const Case& c : cases) {
        e.reminder = c.lead;
        Occurrence o = next_occurrence(e, config, after);
        EXPECT_EQ(o.fire_time != -1, c.found) << c.lead;
        if (c.found) {
            EXPECT_EQ(o.occurrence_time, local_time(2026, 1, 10, 9, 0)) << c.lead;
            // The date fields hold the occurrence's own day, packed here as yyyymmdd for one
            // comparison.
            EXPECT_EQ((o.year * 100 + o.month) * 100 + o.day, 20260110) << c.lead;
        }
    }
}

TEST_F(Alarms, OccurrenceKeyAndDefaultLead) {
    // A reminder of -2 takes config.default_reminder_min, 15 here, as the lead.
    Event e = timed("ev1", 2026, 3, 10, 10, 0, -2);
    config.default_reminder_min = 15;
    Occurrence o = next_occurrence(e, config, local_time(2026, 3, 1, 0, 0));
    EXPECT_EQ(o.lead_minutes, 15);
    // The key joins uid, occurrence time and fire time as uid@occurrence#fire, so a different lead
    // gives a different key.
    EXPECT_EQ(occurrence_key(o), "ev1@" + std::to_string(o.occurrence_time) + "#" + std::to_string(o.fire_time));
    Occurrence fixed;
    fixed.event.uid = "ev1";
    fixed.occurrence_time = 1000;
    fixed.fire_time = 400;
    EXPECT_EQ(occurrence_key(fixed), "ev1@1000#400");
    // Negative times keep their minus sign in the key.
    fixed.occurrence_time = -5;
    EXPECT_EQ(occurrence_key(fixed), "ev1@-5#400");
}

// The last argument, 120, is the grace for event alarms: 119 s late rings, while 120 s is dropped
// and not marked fired. Snoozes have their own bound. Up to 600 s late they ring, at 601 s they
// are discarded, and in both cases they leave the snooze list. A snooze not yet due stays.
TEST_F(Alarms, CatchUpWindows) {
    const int64_t now = local_time(2026, 3, 10, 12, 0);
    struct Case {
        const char* name;
        int late;  // seconds between the fire time and now
        bool snooze;
        bool rings;
        bool leaves_snooze_list;
    } cases[] = {
        {"event 119 s late", 119, false, true, false},   {"event 120 s late", 120, false, false, false},
        {"event 121 s late", 121, false, false, false},  {"snooze 599 s late", 599, true, true, true},
        {"snooze 600 s late", 600, true, true, true},    {"snooze 601 s late", 601, true, false, true},
        {"snooze due in 1 s", -1, true, false, false},
    };
    for (const Case& c : cases) {
        FiredState s;
        std::vector<Event> events;
        if (c.snooze) {
            // A snooze can be placed at any second, so its lateness is set directly through its
            // fire time.
            s.add_snooze(timed("s", 2026, 3, 10, 11, 0, 10), now - c.late, 0, 2026, 3, 10, 5);
        } else {
            // Build an alarm whose fire time is `late` seconds before now:
            // shift "now" instead, the alarm stays minute-aligned.
            events.push_back(timed("e", 2026, 3, 10, 12, 0, 0));
        }
        const int64_t at = c.snooze ? now : now + c.late;
        auto due = collect_due_occurrences(s, events, config, at, 120);
        EXPECT_EQ(due.size(), c.rings ? 1u : 0u) << c.name;
        if (c.snooze) {
            EXPECT_EQ(s.snoozes.empty(), c.leaves_snooze_list) << c.name;
        } else {
            EXPECT_EQ(s.fired.size(), c.rings ? 1u : 0u) << c.name;
            if (c.rings) {
                // The fired map records the collection time against the alarm's key, and later
                // calls look that key up.
                EXPECT_EQ(s.fired.begin()->second, at) << c.name;
                EXPECT_EQ(s.fired.begin()->first, occurrence_key(due[0])) << c.name;
            }
        }
    }
}

// The first call marks the alarm fired, so the second finds its key and returns nothing although
// the time is unchanged.
TEST_F(Alarms, CollectTwiceRingsEventAlarmsOnce) {
    std::vector<Event> events = {timed("a", 2026, 3, 10, 12, 0, 0)};
    const int64_t now = local_time(2026, 3, 10, 12, 0, 30);
    EXPECT_EQ(collect_due_occurrences(state, events, config, now, 120).size(), 1u);
    EXPECT_TRUE(collect_due_occurrences(state, events, config, now, 120).empty());
}

// At 12:01 the snooze and two events share the 12:00 fire time, and one event fires at 12:01. The
// snooze is placed before the events of equal time, and the rest follow by fire time. Snoozes are
// not added to the fired map, which ends with only the three event keys.
TEST_F(Alarms, CollectSortsByFireTimeKeepingSnoozesFirst) {
    const int64_t now = local_time(2026, 3, 10, 12, 1);
    std::vector<Event> events = {timed("late", 2026, 3, 10, 12, 1, 0), timed("early", 2026, 3, 10, 12, 0, 0),
                                 timed("same", 2026, 3, 10, 12, 0, 0)};
    state.add_snooze(timed("snoozed", 2026, 3, 10, 8, 0, 0), local_time(2026, 3, 10, 12, 0), 0, 2026, 3, 10, 5);
    auto due = collect_due_occurrences(state, events, config, now, 120);
    ASSERT_EQ(due.size(), 4u);
    EXPECT_EQ(due[0].event.uid, "snoozed");
    EXPECT_TRUE(due[0].snoozed);
    EXPECT_EQ(due[1].event.uid, "early");
    EXPECT_EQ(due[2].event.uid, "same");
    EXPECT_EQ(due[3].event.uid, "late");
    EXPECT_EQ(state.fired.size(), 3u);
    // None is lost: all of them wait for their turn, in the same order.
    EXPECT_TRUE(state.snoozes.empty());
    ASSERT_EQ(state.waiting.size(), 4u);
    for (size_t i = 0; i < due.size(); ++i) EXPECT_EQ(state.waiting[i].event.uid, due[i].event.uid) << i;
}

TEST_F(Alarms, AlarmsDueLaterWaitBehindInFireTimeOrder) {
    const int64_t noon = local_time(2026, 3, 10, 12, 0);
    std::vector<Event> events = {timed("a", 2026, 3, 10, 12, 0, 0)};
    collect_due_occurrences(state, events, config, noon + 10, 120);
    // b is added after a was collected. At 12:01:10 it is 70 s late, inside the 120 s grace, so it
    // still rings.
    events.push_back(timed("b", 2026, 3, 10, 12, 0, 0));
    events.push_back(timed("c", 2026, 3, 10, 12, 1, 0));
    // Found later (the calendar changed), b still goes before c and behind
    // a, which fell due as early.
    collect_due_occurrences(state, events, config, noon + 70, 120);
    // Collecting again adds nothing: each alarm waits once.
    EXPECT_TRUE(collect_due_occurrences(state, events, config, noon + 70, 120).empty());
    // The snooze at 12:00:30 is collected last, yet it lands between b (12:00) and c (12:01):
    // waiting is kept in fire-time order, not collection order.
    state.add_snooze(timed("s", 2026, 3, 10, 8, 0, 0), noon + 30, 0, 2026, 3, 10, 5);
    collect_due_occurrences(state, events, config, noon + 75, 120);
    std::vector<std::string> order;
    for (const Occurrence& o : state.waiting) order.push_back(o.event.uid);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "s", "c"}));
}

// Snoozes that fired recently are still listed: one 50 s ago is kept, one 61 s ago is not. Among
// the three 13:00 alarms the snoozed one comes first, then the events by summary, Alpha before
// beta.
TEST_F(Alarms, UpcomingListsRecentSnoozesInDisplayOrder) {
    const int64_t now = local_time(2026, 3, 10, 12, 0);
    state.add_snooze(timed("recent", 2026, 3, 10, 8, 0, 0), now - 50, 0, 2026, 3, 10, 5);
    state.add_snooze(timed("old", 2026, 3, 10, 8, 0, 0), now - 61, 0, 2026, 3, 10, 5);
    Event beta = timed("b", 2026, 3, 10, 13, 0, 0);
    beta.summary = "beta";
    Event alpha = timed("a", 2026, 3, 10, 13, 0, 0);
    alpha.summary = "Alpha";
    Event tie = timed("t", 2026, 3, 10, 13, 0, 0);
    tie.summary = "aaa";
    state.add_snooze(tie, local_time(2026, 3, 10, 13, 0), 0, 2026, 3, 10, 5);
    // The limit of 32 exceeds the four entries, so nothing is cut.
    auto up = upcoming_occurrences(state, {beta, alpha}, config, now, 32);
    ASSERT_EQ(up.size(), 4u);
    EXPECT_EQ(up[0].event.uid, "recent");
    EXPECT_EQ(up[1].event.uid, "t");  // the snoozed one of the 13:00 alarms
    EXPECT_EQ(up[2].event.summary, "Alpha");
    EXPECT_EQ(up[3].event.summary, "beta");
}

TEST_F(Alarms, UpcomingKeepsTheFirstLimitEntries) {
    std::vector<Event> events;
    for (int i = 0; i < 40; ++i) {
        // Hours are i % 24 and the minute is i / 24, so e0..e23 fall at hh:00 and e24..e39 at
        // hh:01 on the 11th.
        events.push_back(timed(std::string("e").append(std::to_string(i)), 2026, 3, 11, i % 24, i / 24, 0));
    }
    const int64_t now = local_time(2026, 3, 10, 12, 0);
    auto all = upcoming_occurrences(state, events, config, now, 100);
    // A limit of 32 keeps the first 32 entries of the full sorted list.
    auto first = upcoming_occurrences(state, events, config, now, 32);
    ASSERT_EQ(all.size(), 40u);
    ASSERT_EQ(first.size(), 32u);
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].event.uid, all[i].event.uid);
    // occurrence_less is the order in which upcoming_occurrences returns its entries.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), occurrence_less));
}

TEST_F(Alarms, NextFireTime) {
    const int64_t now = local_time(2026, 3, 10, 12, 0);
    // No snoozes and no events give -1.
    EXPECT_EQ(next_fire_time(state, {}, config, now), -1);
    state.add_snooze(Event{}, now - 3000, 0, 2026, 3, 10, 5);
    // A snooze whose fire time has already passed is still the next fire time, returned as stored.
    EXPECT_EQ(next_fire_time(state, {}, config, now), now - 3000);
    FiredState empty;
    std::vector<Event> events = {timed("a", 2026, 3, 10, 14, 0, 10), timed("b", 2026, 3, 10, 13, 0, 10)};
    // Leads of 10 minutes put a at 13:50 and b at 12:50, and the earlier one wins whatever the
    // list order.
    EXPECT_EQ(next_fire_time(empty, events, config, now), local_time(2026, 3, 10, 12, 50));
}

TEST_F(Alarms, ChangedLeadGivesANewUnfiredAlarm) {
    Event e = timed("lead", 2026, 3, 10, 14, 0, 10);
    const int64_t now = local_time(2026, 3, 10, 12, 0);
    // Marking the key for lead 10 as fired hides that alarm from next_fire_time.
    state.fired[occurrence_key(next_occurrence(e, config, now))] = now;
    EXPECT_EQ(next_fire_time(state, {e}, config, now), -1);
    e.reminder = 15;
    // With lead 15 the key changes, so the 13:45 alarm counts as unfired.
    EXPECT_EQ(next_fire_time(state, {e}, config, now), local_time(2026, 3, 10, 13, 45));
}

TEST_F(Alarms, ClockSetBackLooksPastFiredAlarms) {
    // Today's 08:50 alarm of a daily 09:00 event rang; the clock then went
    // back to 08:40. Tomorrow's alarm is still pending.
    Event e = timed("daily", 2026, 3, 1, 9, 0, 10, "DAILY");
    const int64_t rang = local_time(2026, 3, 10, 8, 50);
    Occurrence today = next_occurrence(e, config, rang - 1);
    ASSERT_EQ(today.fire_time, rang);
    // This fired key for the 10th is what stops that alarm being offered again when the clock
    // reads 08:40, before its 08:50 fire time.
    state.fired[occurrence_key(today)] = rang;
    const int64_t now = local_time(2026, 3, 10, 8, 40);
    EXPECT_EQ(next_fire_time(state, {e}, config, now), local_time(2026, 3, 11, 8, 50));
    auto up = upcoming_occurrences(state, {e}, config, now, 32);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].fire_time, local_time(2026, 3, 11, 8, 50));
}

}  // namespace
}  // namespace veyla
