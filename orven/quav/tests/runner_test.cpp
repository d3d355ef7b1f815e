/*
 * Drives quav_runner through a FakeHost that records timer, toast, save and redraw calls and
 * supplies a clock the test moves by hand. A Fixture binds the runner to its own state, cursor,
 * pause deadline and shift key. It fills the program from step lines and ticks the VM while the
 * fake timer is on. Together the tests cover the run-step limit, pauses, R/S toggling, the choice
 * of start step, single stepping, errors with their toast durations and inserting steps.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "orven/quav/files/step_line.h"
#include "orven/quav/core/runner.h"
#include "orven/quav/tests/quav_test_util.h"

using namespace quav;

namespace {

// Each override only records a call or returns a field, so a test can set the clock and list
// visibility and then inspect what the runner asked for.
class FakeHost : public quav_runner_host {
public:
    int64_t clock = 1000;
    bool timer = false;
    bool list_visible = false;
    int saves = 0, redraws = 0, syncs = 0, calc_tab = 0;
    std::vector<std::pair<std::string, int>> toasts;

    int64_t now_ms() override { return clock; }
    void start_timer() override { timer = true; }
    void stop_timer() override { timer = false; }
    void toast(const char* text, int ms) override { toasts.emplace_back(text, ms); }
    void save_state() override { ++saves; }
    void redraw() override { ++redraws; }
    void sync_prgm_scroll() override { ++syncs; }
    bool program_list_visible() override { return list_visible; }
    void show_calculator_tab() override { ++calc_tab; }
};

// The runner holds the fields declared above it, so they are declared, and therefore constructed,
// before r.
struct Fixture {
    quav_state m = quav_fresh();
    int cursor = 0;
    int64_t pause_until = 0;
    quav_shift shift = quav_shift::SHIFT_NONE;
    FakeHost host;
    quav_runner r{m, cursor, pause_until, shift, host};

    // Replaces the whole program from step lines. ASSERT inside a helper needs a void return, and
    // on a parse failure it leaves only this helper.
    void program(std::initializer_list<const char*> lines) {
        m.step_count = 0;
        for (const char* l : lines) {
            char err[64];
            ASSERT_TRUE(orven_quav_parse_step_line(l, &m.steps[m.step_count++], err)) << l;
        }
    }
    // Ticks as the toolkit would while the timer runs; at most `max` ticks.
    int run_ticks(int max) {
        int n = 0;
        // The clock advances after each tick so pause deadlines can expire. The loop ends when the
        // runner turns the timer off or after max ticks.
        while (host.timer && n < max) {
            on_vm_tick(r);
            host.clock += QUAV_TICK_MS;
            ++n;
        }
        return n;
    }
};

// The loop is four steps long and adds one per pass. After the run hits QUAV_MAX_RUN_STEPS, X
// holds 25000. The limit message is both stored in error and toasted for 2000 ms, and the cursor
// follows pc.
TEST(Runner, EndlessLoopStopsAtExactlyTheLimit) {
    Fixture f;
    f.program({"LBL 0", "1", "+", "GTO 0"});
    start_or_toggle_vm(f.r);
    EXPECT_TRUE(f.host.timer);
    EXPECT_TRUE(f.m.running);
    int ticks = f.run_ticks(1000);
    EXPECT_EQ(ticks, 101);  // 100 full ticks, then the limit
    EXPECT_FALSE(f.m.running);
    EXPECT_EQ(f.m.steps_run, QUAV_MAX_RUN_STEPS);
    EXPECT_STREQ(f.m.error, "Max steps reached");
    ASSERT_EQ(f.host.toasts.size(), 1u);
    EXPECT_EQ(f.host.toasts[0], std::make_pair(std::string("Max steps reached"), 2000));
    EXPECT_EQ(f.m.x, 25000);  // every fourth step adds one
    EXPECT_EQ(f.cursor, f.m.pc);
    EXPECT_GE(f.host.saves, 1);
}

// The trace runs 2, GSB 1, LBL 1 and 4, then falls off the end and returns to 3, then runs LBL 1
// and 4 again: seven steps. The second fall-off ends the run silently with pc back at 0.
TEST(Runner, RunningOffTheEndAndSubroutineReturn) {
    Fixture f;
    f.program({"2", "GSB 1", "3", "LBL 1", "4"});
    start_or_toggle_vm(f.r);
    f.run_ticks(10);
    EXPECT_FALSE(f.m.running);
    EXPECT_EQ(f.m.pc, 0);
    EXPECT_EQ(f.m.x, 4);  // LBL 1 ran as a fall-through after the return too
    EXPECT_EQ(f.m.steps_run, 7);
    EXPECT_TRUE(f.host.toasts.empty());
}

// The first tick runs 1 and PAUSE at clock 1000, so the deadline is 1700. A tick at 1699 runs
// nothing. The tick at 1700 runs the last step and clears the deadline to 0.
TEST(Runner, PauseWaitsSevenHundredMilliseconds) {
    Fixture f;
    f.program({"1", "PAUSE", "2"});
    start_or_toggle_vm(f.r);
    on_vm_tick(f.r);
    EXPECT_TRUE(f.m.paused);
    EXPECT_EQ(f.pause_until, 1700);
    EXPECT_EQ(f.m.x, 1);
    f.host.clock = 1699;
    on_vm_tick(f.r);
    EXPECT_TRUE(f.m.paused);
    EXPECT_EQ(f.m.pc, 2);
    f.host.clock = 1700;
    on_vm_tick(f.r);
    EXPECT_FALSE(f.m.running);
    EXPECT_EQ(f.m.x, 2);
    EXPECT_EQ(f.pause_until, 0);
}

// R/S while paused stops at once, clears paused and the timer, and toasts for 1200 ms.
TEST(Runner, RunStopDuringPause) {
    Fixture f;
    f.program({"PAUSE", "9"});
    start_or_toggle_vm(f.r);
    on_vm_tick(f.r);
    start_or_toggle_vm(f.r);  // R/S stops
    EXPECT_FALSE(f.m.running);
    EXPECT_FALSE(f.m.paused);
    EXPECT_FALSE(f.host.timer);
    ASSERT_EQ(f.host.toasts.size(), 1u);
    EXPECT_EQ(f.host.toasts[0], std::make_pair(std::string("Program stopped"), 1200));
}

// A cursor inside the program picks the start step over the stored pc. The cursor on the end row,
// index 5 of 5 steps, starts at 0. Each start switches to the calculator tab.
TEST(Runner, StartStepChoice) {
    Fixture f;
    f.program({"1", "2", "3", "4", "STOP"});
    f.m.pc = 50;
    f.cursor = 3;
    start_or_toggle_vm(f.r);
    EXPECT_EQ(f.m.pc, 3);
    stop_vm(f.r, false);
    f.m.pc = 50;
    f.cursor = 5;  // the end row
    start_or_toggle_vm(f.r);
    EXPECT_EQ(f.m.pc, 0);
    EXPECT_EQ(f.host.calc_tab, 2);
}

// With no steps, R/S only toasts for 1500 ms. Typing one more exponent digit after 1e99 leaves an
// entry that R/S rejects with Error: Syntax before anything runs.
TEST(Runner, NoProgramAndBadEntry) {
    Fixture f;
    start_or_toggle_vm(f.r);
    EXPECT_FALSE(f.m.running);
    EXPECT_EQ(f.host.toasts.back(), std::make_pair(std::string("No program loaded"), 1500));
    f.program({"SIN"});
    quav_keys(f.m, "1e99");
    orven_quav_input_digit(&f.m, 9);
    start_or_toggle_vm(f.r);
    EXPECT_FALSE(f.m.running);
    EXPECT_STREQ(f.m.error, "Error: Syntax");
    EXPECT_EQ(f.host.toasts.back(), std::make_pair(std::string("Error: Syntax"), 1500));
}

// INV on 0 fails with Div by 0. The run stops with pc and cursor at 2, one past the failing step,
// and the toast lasts 2000 ms.
TEST(Runner, ErrorEndsTheRunWithAToast) {
    Fixture f;
    f.program({"0", "INV", "5"});
    start_or_toggle_vm(f.r);
    f.run_ticks(5);
    EXPECT_FALSE(f.m.running);
    EXPECT_EQ(f.m.pc, 2);
    EXPECT_EQ(f.cursor, 2);
    EXPECT_EQ(f.host.toasts.back(), std::make_pair(std::string("Error: Div by 0"), 2000));
}

// Single step toasts No program loaded for 1400 ms rather than 1500, and it runs PAUSE without
// waiting. When pc is past the end, a step only resets pc and cursor to 0. With the list visible,
// cursor 1 picks the step, so 7 runs again. An error toast lasts 1800 ms.
TEST(Runner, SingleStep) {
    Fixture f;
    step_vm_once(f.r);
    EXPECT_EQ(f.host.toasts.back(), std::make_pair(std::string("No program loaded"), 1400));
    f.program({"PAUSE", "7", "STOP"});
    step_vm_once(f.r);  // PAUSE executes without waiting
    EXPECT_EQ(f.m.pc, 1);
    EXPECT_EQ(f.cursor, 1);
    step_vm_once(f.r);
    EXPECT_EQ(f.m.x, 7);
    step_vm_once(f.r);  // STOP
    EXPECT_EQ(f.m.pc, 3);
    step_vm_once(f.r);  // pc outside the program
    EXPECT_EQ(f.m.pc, 0);
    EXPECT_EQ(f.cursor, 0);
    // With the program list visible the cursor picks the step.
    f.host.list_visible = true;
    f.cursor = 1;
    step_vm_once(f.r);
    EXPECT_EQ(f.m.x, 7);
    EXPECT_EQ(f.m.pc, 2);
    // An error shows for 1800 ms.
    f.program({"0", "INV"});
    f.m.x = 0;
    f.cursor = 1;
    step_vm_once(f.r);
    EXPECT_EQ(f.host.toasts.back(), std::make_pair(std::string("Error: Div by 0"), 1800));
}

// Stepping off the end inside a subroutine returns to the step after GSB, so pc and cursor are 1.
TEST(Runner, SingleStepOffTheEndReturns) {
    Fixture f;
    f.program({"GSB 1", "STOP", "LBL 1"});
    step_vm_once(f.r);
    step_vm_once(f.r);  // LBL 1, last step: returns to 1
    EXPECT_EQ(f.m.pc, 1);
    EXPECT_EQ(f.cursor, 1);
}

// A single step during a run stops the timer with no toast, and X is 1 afterwards.
TEST(Runner, SingleStepStopsARun) {
    Fixture f;
    f.program({"1", "2"});
    start_or_toggle_vm(f.r);
    step_vm_once(f.r);
    EXPECT_FALSE(f.host.timer);
    EXPECT_TRUE(f.host.toasts.empty());
    EXPECT_EQ(f.m.x, 1);
}

// Insert places the step at the cursor row and moves the cursor past it, clearing the shift key.
// The end row appends. At QUAV_MAX_STEPS a further insert is refused, the count stays at 100, and
// the message is stored and toasted for 1800 ms.
TEST(Runner, InsertAtCursorAndFull) {
    Fixture f;
    f.program({"1", "2"});
    f.shift = quav_shift::SHIFT_G;
    quav_step s{};
    s.op = quav_opcode::OP_SIN;
    f.cursor = 1;
    insert_prgm_step(f.r, s);
    EXPECT_EQ(f.m.step_count, 3);
    EXPECT_EQ(f.m.steps[1].op, quav_opcode::OP_SIN);
    EXPECT_EQ(f.cursor, 2);
    EXPECT_EQ(f.shift, quav_shift::SHIFT_NONE);
    f.cursor = 3;  // the end row appends
    s.op = quav_opcode::OP_COS;
    insert_prgm_step(f.r, s);
    EXPECT_EQ(f.m.steps[3].op, quav_opcode::OP_COS);
    while (f.m.step_count < QUAV_MAX_STEPS) insert_prgm_step(f.r, s);
    insert_prgm_step(f.r, s);
    EXPECT_EQ(f.m.step_count, 100);
    EXPECT_STREQ(f.m.error, "Program full (100)");
    EXPECT_EQ(f.host.toasts.back(), std::make_pair(std::string("Program full (100)"), 1800));
}

// A tick that finds no run in progress stops the timer, so a leftover timer does not keep firing.
TEST(Runner, TickWithoutRunCancelsTheTimer) {
    Fixture f;
    f.host.timer = true;
    on_vm_tick(f.r);
    EXPECT_FALSE(f.host.timer);
}

}  // namespace
