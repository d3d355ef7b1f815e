/*
 * Tests how FiredState is kept and stored: the fired map from occurrence key to the time it rang,
 * the snooze list and the ordered waiting queue. save_fired_state writes these as tab-separated
 * FIRED, SNOOZE and WAITING lines, and load_fired_state reads them back. Loading replaces the
 * whole state and skips lines it cannot use, and every record it keeps has a positive fire time.
 * prune_fired ages out fired keys, and tsv_field blanks control bytes so that no field can split a
 * line.
 */
#include <gtest/gtest.h>

#include <random>

#include "veyla/daemon/fired_state.h"
#include "veyla/daemon/tests/test_util.h"
#include "veyla/lib/text.h"

namespace veyla {
namespace {

// Marking a key again overwrites its time, so 25 replaces 20. FIRED lines come out in byte order
// of the key, which puts B before a and b.
TEST(FiredState, WritesFiredLinesInKeyOrderThenSnoozes) {
    testing_support::TempDir dir;
    FiredState s;
    s.mark_fired("b@1#1", 30);
    s.mark_fired("a@1#1", 20);
    s.mark_fired("B@1#1", 10);
    s.mark_fired("a@1#1", 25);  // overwrites
    Event e;
    e.uid = "u1";
    e.summary = "Tab\there\nand line";
    e.location = "Room\r7";
    e.sound = "/s.wav";
    e.all_day = true;
    e.start_hour = 0;
    e.start_minute = 0;
    s.add_snooze(e, 2000, 1500, 2026, 3, 10, 5);
    EXPECT_TRUE(s.is_fired("B@1#1"));
    EXPECT_FALSE(s.is_fired("c"));
    ASSERT_TRUE(save_fired_state(s, dir.file("state.tsv")));
    // The SNOOZE fields are fire time, occurrence time, year, month, day, uid, summary, location,
    // sound, the all-day flag, hour and minute. Tab, LF and CR in text are written as spaces.
    const std::string fired_and_snoozed =
        "# Veyla alarm daemon state\n"
        "FIRED\tB@1#1\t10\n"
        "FIRED\ta@1#1\t25\n"
        "FIRED\tb@1#1\t30\n"
        "SNOOZE\t2000\t1500\t2026\t3\t10\tu1\tTab here and line\tRoom 7\t/s.wav\t1\t0\t0\n";
    EXPECT_EQ(test::read_text(dir.file("state.tsv")), fired_and_snoozed);

    // Waiting alarms come last, in their order, with lead and snoozed flag.
    Occurrence w = s.snoozes[0];
    w.fire_time = 2100;
    s.waiting.push_back(w);
    // The second waiting entry fires earlier yet is written second, because the file keeps the
    // vector's order.
    w.fire_time = 1900;
    w.lead_minutes = 15;
    w.snoozed = false;
    w.event.uid = "u2";
    w.event.all_day = false;
    w.event.start_hour = 7;
    w.event.start_minute = 5;
    s.waiting.push_back(w);
    ASSERT_TRUE(save_fired_state(s, dir.file("state.tsv")));
    // WAITING lines add the lead and the snoozed flag after the SNOOZE fields.
    EXPECT_EQ(test::read_text(dir.file("state.tsv")),
              fired_and_snoozed +
                  "WAITING\t2100\t1500\t2026\t3\t10\tu1\tTab here and line\tRoom 7\t/s.wav\t1\t0\t0\t5\t1\n"
                  "WAITING\t1900\t1500\t2026\t3\t10\tu2\tTab here and line\tRoom 7\t/s.wav\t0\t7\t5\t15\t0\n");
}

// Control bytes such as 0x01, 0x1f, tab, LF and CR become spaces in every field, the fired key
// included, while DEL and UTF-8 bytes pass through. A snooze's lead is not stored and reloads as
// 0, while waiting entries keep theirs.
TEST(FiredState, RoundTripWithHostileText) {
    testing_support::TempDir dir;
    FiredState s;
    Event e;
    e.uid = "id\x01\x1f";
    e.summary = std::string("a\tb\nc\x7f\xc3\xa9", 8);
    e.location = "\r\n";
    e.sound = "snd";
    e.start_hour = 17;
    e.start_minute = 45;
    s.add_snooze(e, 5000, 4000, 2026, 12, 31, 9);
    s.mark_fired("key\twith\ntab", 77);
    Occurrence due = s.snoozes[0];
    due.snoozed = false;
    due.lead_minutes = 9;
    s.add_waiting(due);
    // The same occurrence may wait twice, and both entries survive the round trip.
    s.add_waiting(s.snoozes[0]);
    ASSERT_TRUE(save_fired_state(s, dir.file("s.tsv")));
    FiredState back;
    ASSERT_TRUE(load_fired_state(back, dir.file("s.tsv")));
    ASSERT_EQ(back.snoozes.size(), 1u);
    ASSERT_EQ(back.waiting.size(), 2u);
    EXPECT_FALSE(back.waiting[0].snoozed);
    EXPECT_EQ(back.waiting[0].lead_minutes, 9);
    EXPECT_TRUE(back.waiting[1].snoozed);
    for (const Occurrence& o : {back.snoozes[0], back.waiting[0], back.waiting[1]}) {
        EXPECT_EQ(o.fire_time, 5000);
        EXPECT_EQ(o.occurrence_time, 4000);
        EXPECT_EQ(o.event.uid, "id  ");
        EXPECT_EQ(o.event.summary, std::string("a b c\x7f\xc3\xa9", 8));
        EXPECT_EQ(o.event.location, "  ");
        EXPECT_EQ(o.event.start_hour, 17);
        EXPECT_EQ(o.event.start_minute, 45);
        EXPECT_EQ(o.event.start_year, 2026);
        EXPECT_EQ(o.event.start_month, 12);
        EXPECT_EQ(o.event.start_day, 31);
    }
    EXPECT_TRUE(back.snoozes[0].snoozed);
    EXPECT_EQ(back.snoozes[0].lead_minutes, 0);
    EXPECT_EQ(back.fired.size(), 1u);
    EXPECT_EQ(back.fired.count("key with tab"), 1u);
}

// Each line is tried with LF and with CRLF ends. Keywords must be upper case. FIRED needs a
// non-empty key and a positive time; 12x reads as 12 and extra fields are ignored. SNOOZE needs
// the ten fields through the sound and a positive fire time, even one long past. Its all-day flag,
// hour and minute are read only when all three are present, otherwise the event is not all day and
// starts at 9:00. WAITING needs the same ten fields, and without the last two it gets lead 0 and
// snoozed false.
TEST(FiredState, LoaderToleratesLineEndsCommentsAndFieldCounts) {
    testing_support::TempDir dir;
    const std::string lines[] = {
        "# comment",
        "",
        "FIRED\tgood\t100",
        "FIRED\tzero\t0",
        "FIRED\tnegative\t-5",
        "FIRED\tword\tabc",
        "fired\tlower\t100",
        "FIRED\t\t100",
        "FIRED\tshort",
        "FIRED\tlater\t12x\textra",
        "SNOOZE\t900\t800\t2026\t1\t2\tten\tSum\tLoc\tSnd",
        "SNOOZE\t900\t800\t2026\t1\t2\televen\tSum\tLoc\tSnd\t1",
        "SNOOZE\t900\t800\t2026\t1\t2\tthirteen\tSum\tLoc\tSnd\t1\t7\t30\tmore",
        "SNOOZE\t0\t800\t2026\t1\t2\tzero\tSum\tLoc\tSnd",
        "SNOOZE\t-100\t800\t2026\t1\t2\tneg\tSum\tLoc\tSnd",
        "SNOOZE\t5\t800\t2026\t1\t2\tpast\tSum\tLoc\tSnd",
        "SNOOZE\t900\t800\t2026\t1\t2\tnine",
        "WAITING\t950\t800\t2026\t1\t2\tw-fifteen\tSum\tLoc\tSnd\t1\t7\t30\t5\t1\textra",
        "WAITING\t0\t800\t2026\t1\t2\tw-zero\tSum\tLoc\tSnd\t1\t7\t30\t5\t1",
        "WAITING\t900\t800\t2026\t1\t2\tw-ten\tSum\tLoc\tSnd",
        "WAITING\t900\t800\t2026\t1\t2\tw-nine",
        "waiting\t900\t800\t2026\t1\t2\tw-lower\tSum\tLoc\tSnd",
        "OTHER\tx\ty",
    };
    for (const char* end : {"\n", "\r\n"}) {
        std::string text;
        for (const std::string& l : lines) text += l + end;
        test::write_text(dir.file("s.tsv"), text);
        FiredState s;
        // This entry is gone after loading, which shows that load replaces the state rather than
        // merging into it.
        s.mark_fired("stale", 1);
        ASSERT_TRUE(load_fired_state(s, dir.file("s.tsv")));
        EXPECT_EQ(s.fired.size(), 2u);
        EXPECT_EQ(s.fired["good"], 100);
        EXPECT_EQ(s.fired["later"], 12);
        ASSERT_EQ(s.snoozes.size(), 4u);
        EXPECT_EQ(s.snoozes[0].event.uid, "ten");
        EXPECT_FALSE(s.snoozes[0].event.all_day);
        EXPECT_EQ(s.snoozes[0].event.start_hour, 9);
        EXPECT_EQ(s.snoozes[0].event.start_minute, 0);
        EXPECT_EQ(s.snoozes[1].event.uid, "eleven");
        EXPECT_FALSE(s.snoozes[1].event.all_day);
        EXPECT_EQ(s.snoozes[2].event.uid, "thirteen");
        EXPECT_TRUE(s.snoozes[2].event.all_day);
        EXPECT_EQ(s.snoozes[2].event.start_hour, 7);
        EXPECT_EQ(s.snoozes[2].event.start_minute, 30);
        EXPECT_EQ(s.snoozes[3].event.uid, "past");
        EXPECT_EQ(s.snoozes[0].event.summary, "Sum");
        EXPECT_EQ(s.snoozes[0].event.location, "Loc");
        EXPECT_EQ(s.snoozes[0].event.sound, "Snd");
        // In the file's order, which is the order of their turns.
        ASSERT_EQ(s.waiting.size(), 2u);
        EXPECT_EQ(s.waiting[0].event.uid, "w-fifteen");
        EXPECT_EQ(s.waiting[0].fire_time, 950);
        EXPECT_TRUE(s.waiting[0].event.all_day);
        EXPECT_EQ(s.waiting[0].lead_minutes, 5);
        EXPECT_TRUE(s.waiting[0].snoozed);
        EXPECT_EQ(s.waiting[1].event.uid, "w-ten");
        EXPECT_EQ(s.waiting[1].event.start_hour, 9);
        EXPECT_EQ(s.waiting[1].lead_minutes, 0);
        EXPECT_FALSE(s.waiting[1].snoozed);
    }
}

// Random bytes, fully random in odd rounds and drawn from a keyword alphabet in even ones, must
// always load. Whatever is kept must have a positive fire time, a non-empty key and a time of at
// least 1.
TEST(FiredState, DamagedFilesLoadWithoutCrashing) {
    testing_support::TempDir dir;
    std::mt19937 rng(1234);
    const std::string alphabet = "FIREDSNOZWATG\t\n\r-0123456789#x\x01\xff";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        size_t n = rng() % 400;
        for (size_t i = 0; i < n; ++i) {
            text.push_back(round % 2 ? static_cast<char>(rng() & 0xFF) : alphabet[rng() % alphabet.size()]);
        }
        // The leading numbers do not fit in 64 bits, which exercises how the numeric fields handle
        // overflow.
        if (round % 3 == 0) text = "SNOOZE\t99999999999999999999999\t-99999999999999999999\t" + text;
        if (round % 3 == 1) text = "WAITING\t99999999999999999999999\t-99999999999999999999\t" + text;
        test::write_text(dir.file("s.tsv"), text);
        FiredState s;
        EXPECT_TRUE(load_fired_state(s, dir.file("s.tsv")));
        for (const Occurrence& o : s.snoozes) EXPECT_GT(o.fire_time, 0);
        for (const Occurrence& o : s.waiting) EXPECT_GT(o.fire_time, 0);
        for (const auto& [key, time] : s.fired) {
            EXPECT_FALSE(key.empty());
            EXPECT_GE(time, 1);
        }
    }
}

// A missing file returns false and still clears the fired map, the snoozes and the waiting queue.
TEST(FiredState, MissingFileEmptiesTheState) {
    testing_support::TempDir dir;
    FiredState s;
    s.mark_fired("k", 5);
    s.add_snooze(Event{}, 10, 10, 2026, 1, 1, 1);
    s.add_waiting(s.snoozes[0]);
    EXPECT_FALSE(load_fired_state(s, dir.file("nothing.tsv")));
    EXPECT_TRUE(s.fired.empty());
    EXPECT_TRUE(s.snoozes.empty());
    EXPECT_TRUE(s.waiting.empty());
}

// An empty path means fired_state.tsv inside $VEYLA_RUNTIME_DIR, for both save and load.
TEST(FiredState, DefaultPathIsInTheRuntimeDirectory) {
    testing_support::TempDir dir;
    testing_support::ScopedEnv rt("VEYLA_RUNTIME_DIR", dir.path());
    FiredState s;
    s.mark_fired("k", 5);
    ASSERT_TRUE(save_fired_state(s, ""));
    EXPECT_TRUE(test::file_exists(dir.file("fired_state.tsv")));
    FiredState back;
    ASSERT_TRUE(load_fired_state(back, ""));
    EXPECT_EQ(back.fired.at("k"), 5);
}

// 604800 s is seven days: an entry exactly that old stays, and one a second older goes.
TEST(FiredState, PruneKeepsEntriesExactlyMaxAgeOld) {
    FiredState s;
    s.mark_fired("exact", 1000 - 604800);
    s.mark_fired("older", 1000 - 604801);
    s.mark_fired("new", 1000);
    prune_fired(s, 1000, 604800);
    EXPECT_EQ(s.fired.count("exact"), 1u);
    EXPECT_EQ(s.fired.count("older"), 0u);
    EXPECT_EQ(s.fired.count("new"), 1u);
}

TEST(FiredState, TsvFieldReplacesOnlyControlBytes) {
    // The explicit length keeps the embedded NUL. NUL and 0x1f become spaces, while DEL and the
    // UTF-8 bytes stay.
    EXPECT_EQ(tsv_field(std::string("a\0b\x1f\x7f\xc3\xa9 ", 8)), std::string("a b \x7f\xc3\xa9 ", 8));
}

}  // namespace
}  // namespace veyla
