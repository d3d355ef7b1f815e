/*
 * Checks how the quav engine moves through a program: conditional tests, labels with GTO, GSB and
 * RTN, PAUSE and STOP, and the ISG and DSE loop counters. The helper load parses text lines into
 * s.steps. The helper step then runs one step the way the runner does, advancing pc and steps_run
 * before the step executes. Most tests put two filler steps (SIN, COS) after the step under test,
 * so pc 1 means the next step will run and pc 2 means it was skipped. The same keys are also sent
 * through quav_keys to show that interactive use never skips.
 */
#include <gtest/gtest.h>

#include "orven/quav/files/step_line.h"
#include "orven/quav/tests/quav_test_util.h"

using namespace quav;

namespace {

// Resets step_count and parses each line into the next slot. A parse failure reports the line and
// the parser's error text, and the ASSERT ends only this helper. pc is left alone, so callers that
// reload a state reset it themselves.
void load(quav_state& s, std::initializer_list<const char*> lines) {
    s.step_count = 0;
    for (const char* l : lines) {
        char err[64];
        ASSERT_TRUE(orven_quav_parse_step_line(l, &s.steps[s.step_count], err)) << l << ": " << err;
        ++s.step_count;
    }
}

// The step at pc, as the runner executes it.
quav_exec_result step(quav_state& s) {
    // The step is copied out before pc moves, so pc already points past it while it executes: a
    // skip adds one more and a jump overwrites pc.
    quav_step copy = s.steps[s.pc];
    s.pc += 1;
    s.steps_run += 1;
    return orven_quav_exec_step(&s, &copy, true);
}

// Each case gives X, Y and whether the condition holds. For example X<0? with X=0 is false, so pc
// ends at 2 and SIN is skipped. X>=0? with X=-1 is also false.
TEST(EngineFlow, TestsSkipTheNextStepWhenFalse) {
    struct Case {
        const char* test;
        double x, y;
        bool holds;
    } cases[] = {
        {"X=0?", 0, 0, true},   {"X=0?", 1, 0, false},  {"X!=0?", 1, 0, true}, {"X<0?", -1, 0, true},
        {"X<0?", 0, 0, false},  {"X>0?", 1, 0, true},   {"X<=0?", 0, 0, true}, {"X>=0?", -1, 0, false},
        {"X=Y?", 2, 2, true},   {"X!=Y?", 2, 2, false}, {"X<Y?", 1, 2, true},  {"X>Y?", 1, 2, false},
        {"X<=Y?", 2, 2, true},  {"X>=Y?", 1, 2, false},
    };
    for (const Case& c : cases) {
        quav_state s = quav_fresh();
        load(s, {c.test, "SIN", "COS"});
        s.x = c.x;
        s.y = c.y;
        EXPECT_EQ(step(s), quav_exec_result::QUAV_OK);
        EXPECT_EQ(s.pc, c.holds ? 1 : 2) << c.test;
        // Interactive tests never skip.
        s.pc = 1;
        EXPECT_EQ(quav_keys(s, c.test), quav_exec_result::QUAV_OK);
        EXPECT_EQ(s.pc, 1);
    }
}

// The false test is the last step, and the skip stops at step_count (1) instead of going on to 2.
TEST(EngineFlow, SkipAtTheEndStaysAtTheEnd) {
    quav_state s = quav_fresh();
    load(s, {"X!=0?"});
    EXPECT_EQ(step(s), quav_exec_result::QUAV_OK);
    EXPECT_EQ(s.pc, 1);
}

// With no program loaded the label cannot be found. After loading, GTO:1 finds LBL 1 at index 2 by
// its number, even though LBL 2 comes first.
TEST(EngineFlow, GtoAndLabelErrors) {
    quav_state s = quav_fresh();
    EXPECT_EQ(quav_keys(s, "GTO:1"), quav_exec_result::QUAV_ERROR);
    EXPECT_STREQ(s.error, "Error: Label");
    load(s, {"LBL 2", "SIN", "LBL 1", "COS"});
    EXPECT_EQ(quav_keys(s, "GTO:1"), quav_exec_result::QUAV_OK);
    EXPECT_EQ(s.pc, 2);
    EXPECT_EQ(quav_keys(s, "GSB:7"), quav_exec_result::QUAV_ERROR);
    EXPECT_STREQ(s.error, "Error: Label");
    EXPECT_FALSE(s.running);
}

// Interactive GSB jumps to the label (index 1), starts a run and clears the stale ret_depth 3 and
// steps_run 77. Interactive RTN returns pc to 0 and clears depth 2.
TEST(EngineFlow, InteractiveGsbStartsARunAndRtnResets) {
    quav_state s = quav_fresh();
    load(s, {"SIN", "LBL 5", "COS"});
    s.ret_depth = 3;
    s.steps_run = 77;
    EXPECT_EQ(quav_keys(s, "GSB:5"), quav_exec_result::QUAV_OK);
    EXPECT_EQ(s.pc, 1);
    EXPECT_TRUE(s.running);
    EXPECT_EQ(s.ret_depth, 0);
    EXPECT_EQ(s.steps_run, 0);
    s.running = false;
    s.ret_depth = 2;
    EXPECT_EQ(quav_keys(s, "RTN"), quav_exec_result::QUAV_OK);
    EXPECT_EQ(s.pc, 0);
    EXPECT_EQ(s.ret_depth, 0);
}

// GSB 1 pushes return address 1, the index after itself, because step has already advanced pc. It
// then jumps to index 2. RTN pops that address, so STOP at index 1 runs next.
TEST(EngineFlow, ProgramGsbRtnAndDepthLimit) {
    quav_state s = quav_fresh();
    load(s, {"GSB 1", "STOP", "LBL 1", "RTN"});
    s.running = true;
    EXPECT_EQ(step(s), quav_exec_result::QUAV_OK);
    EXPECT_EQ(s.pc, 2);
    EXPECT_EQ(s.ret_depth, 1);
    EXPECT_EQ(s.ret_stack[0], 1);
    EXPECT_EQ(step(s), quav_exec_result::QUAV_OK);  // LBL
    EXPECT_EQ(step(s), quav_exec_result::QUAV_OK);  // RTN pops
    EXPECT_EQ(s.pc, 1);
    EXPECT_EQ(step(s), quav_exec_result::QUAV_HALT);  // STOP
    EXPECT_FALSE(s.running);

    // A subroutine that calls itself: the 17th GSB fails.
    load(s, {"LBL 0", "GSB 0"});
    // load does not touch pc or ret_depth, so they are reset here for the recursive program.
    s.pc = 0;
    s.ret_depth = 0;
    quav_exec_result rc = quav_exec_result::QUAV_OK;
    // The guard caps the loop at 100 steps, so a missing depth limit fails the test instead of
    // hanging it. LBL and GSB alternate, the 16 pushes succeed, and the 17th GSB fails.
    for (int guard = 0; rc == quav_exec_result::QUAV_OK && guard < 100; ++guard) rc = step(s);
    EXPECT_EQ(rc, quav_exec_result::QUAV_ERROR);
    EXPECT_STREQ(s.error, "Error: Sub depth");
    EXPECT_EQ(s.ret_depth, 16);
}

// With an empty return stack, RTN ends the run and sends pc back to 0.
TEST(EngineFlow, RtnAtDepthZeroHalts) {
    quav_state s = quav_fresh();
    load(s, {"SIN", "RTN"});
    s.pc = 1;
    s.running = true;
    EXPECT_EQ(step(s), quav_exec_result::QUAV_HALT);
    EXPECT_EQ(s.pc, 0);
    EXPECT_FALSE(s.running);
}

// PAUSE reports QUAV_PAUSE and sets paused while the run continues. STOP then clears both running
// and paused.
TEST(EngineFlow, PauseAndStopInPrograms) {
    quav_state s = quav_fresh();
    load(s, {"PAUSE", "STOP"});
    s.running = true;
    EXPECT_EQ(step(s), quav_exec_result::QUAV_PAUSE);
    EXPECT_TRUE(s.paused);
    EXPECT_EQ(step(s), quav_exec_result::QUAV_HALT);
    EXPECT_FALSE(s.running);
    EXPECT_FALSE(s.paused);
}

// before and after are the register's values, and skip says whether the following step is skipped.
struct LoopCase {
    const char* op;
    double before;
    double after;
    bool skip;
};

TEST(EngineFlow, IsgAndDse) {
    // As the cases show, the integer part is the count and the fraction holds a three-digit limit
    // followed by a two-digit step. For example, in 4.00501 the limit is 5 and the step is 1, so
    // ISG reaches 5 and does not skip, while from 5.00501 it reaches 6, which is above 5, and
    // skips. DSE skips once the count is at or below the limit.
    const LoopCase cases[] = {
        {"ISG 00", 0.00501, 1.00501, false},
        {"ISG 00", 4.00501, 5.00501, false},
        {"ISG 00", 5.00501, 6.00501, true},
        {"ISG 00", 0.0100, 1.01, false},       // step 0 counts as 1
        {"ISG 00", 0.00002, 2.00002, true},    // step 2, limit 0
        {"DSE 00", 3.00001, 2.00001, false},
        {"DSE 00", 1.00001, 0.00001, true},
        {"DSE 00", 0.00001, -1.00001, true},   // sign kept in the stored value
        {"ISG 00", -2.00001, -1.00001, false},  // -1 is not above 0
    };
    for (const LoopCase& c : cases) {
        quav_state s = quav_fresh();
        load(s, {c.op, "SIN", "COS"});
        s.regs[0] = c.before;
        EXPECT_EQ(step(s), quav_exec_result::QUAV_OK);
        EXPECT_NEAR(s.regs[0], c.after, 1e-12) << c.op << " " << c.before;
        EXPECT_EQ(s.pc, c.skip ? 2 : 1) << c.op << " " << c.before;
        // Interactively the register changes but nothing skips.
        s.regs[0] = c.before;
        s.pc = 0;
        // Builds the interactive form from the first three letters, so "ISG 00" becomes "ISG:0".
        quav_keys(s, std::string(c.op).substr(0, 3) + ":0");
        EXPECT_NEAR(s.regs[0], c.after, 1e-12);
        EXPECT_EQ(s.pc, 0);
    }
}

// R01 starts at 0 and R00 at 1.01 (count 1, limit 10, step 1). Each pass adds INT(R00) to R01
// until ISG passes 10 and skips GTO 1. RCL 01 then brings back 1+2+…+10 = 55.
TEST(EngineFlow, IsgSumLoopRunsTenTimes) {
    quav_state s = quav_fresh();
    load(s, {"0", "STO 01", "1.01", "STO 00", "LBL 1", "RCL 00", "INT", "STO+ 01", "ISG 00",
             "GTO 1", "RCL 01"});
    s.running = true;
    int guard = 0;
    while (s.pc < s.step_count && guard++ < 1000) ASSERT_EQ(step(s), quav_exec_result::QUAV_OK) << s.error;
    EXPECT_EQ(s.x, 55);
}

// Register 20 is out of range for the loop counter.
TEST(EngineFlow, LoopCounterRegisterArgument) {
    quav_state s = quav_fresh();
    EXPECT_EQ(quav_keys(s, "ISG:20"), quav_exec_result::QUAV_ERROR);
    EXPECT_STREQ(s.error, "Error: Reg");
}

}  // namespace
