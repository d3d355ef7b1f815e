/*
 * Tests stack movement, number entry editing, register arithmetic, display and angle modes, and
 * the opcode frame. StackTable and RegisterTable each run one key string on a known starting state
 * and compare the stack, the lift flag, the registers or the error text. stack_of builds the X..T
 * = 1..4 state with lift on. The other tests check LASTX, how ENTER and CHS affect an entry being
 * typed, interactive STOP and PAUSE, an entry that no longer parses, and the set_binary and
 * set_unary helpers.
 */
#include <gtest/gtest.h>

#include "orven/quav/tests/quav_test_util.h"

using namespace quav;

namespace {

// Fills X..T directly and turns lift on, so the next pushed value moves the stack up.
quav_state stack_of(double x, double y, double z, double t) {
    quav_state s = quav_fresh();
    s.x = x;
    s.y = y;
    s.z = z;
    s.t = t;
    s.lift = true;
    return s;
}

struct StackCase {
    const char* keys;
    double x, y, z, t;
    bool lift;
};

class StackTable : public ::testing::TestWithParam<StackCase> {};

// Starting from 1, 2, 3, 4: ENTER copies X into Y, drops T and turns lift off. "CLX 5" shows the
// same rule: with lift off after CLX, the 5 replaces X instead of pushing. PI with lift on pushes
// 4 off the top.
TEST_P(StackTable, Effect) {
    const StackCase& c = GetParam();
    quav_state s = stack_of(1, 2, 3, 4);
    ASSERT_EQ(quav_keys(s, c.keys), quav_exec_result::QUAV_OK) << s.error;
    EXPECT_EQ(s.x, c.x) << c.keys;
    EXPECT_EQ(s.y, c.y) << c.keys;
    EXPECT_EQ(s.z, c.z) << c.keys;
    EXPECT_EQ(s.t, c.t) << c.keys;
    EXPECT_EQ(s.lift, c.lift) << c.keys;
}

INSTANTIATE_TEST_SUITE_P(Engine, StackTable, ::testing::Values(
    StackCase{"ENTER", 1, 1, 2, 3, false},
    StackCase{"SWAP", 2, 1, 3, 4, true},
    StackCase{"RDN", 2, 3, 4, 1, true},
    StackCase{"RUP", 4, 1, 2, 3, true},
    StackCase{"CLX", 0, 2, 3, 4, false},
    StackCase{"CLST", 0, 0, 0, 0, false},
    StackCase{"CHS", -1, 2, 3, 4, true},
    StackCase{"PI", 3.141592653589793, 1, 2, 3, true},
    StackCase{"RCL:0", 0, 1, 2, 3, true},
    StackCase{"CLX 5", 5, 2, 3, 4, false}));

TEST(EngineStack, LastXPushesPreviousX) {
    quav_state s = quav_fresh();
    // LASTX pushes the X from before + (3) above the sum 5.
    quav_keys(s, "2 ENTER 3 + LASTX");
    EXPECT_EQ(s.x, 3);
    EXPECT_EQ(s.y, 5);
}

TEST(EngineStack, EnterThenDigitReplacesX) {
    quav_state s = quav_fresh();
    // ENTER turns lift off, so 8 overwrites the copy of 7 in X and Z keeps its 0.
    quav_keys(s, "7 ENTER 8");
    EXPECT_EQ(s.x, 8);
    EXPECT_EQ(s.y, 7);
    EXPECT_EQ(s.z, 0);
}

// While typing, CHS edits the entry text and mirrors it into X without recording last_x.
TEST(EngineStack, ChsDuringEntryEditsTheEntry) {
    quav_state s = quav_fresh();
    quav_keys(s, "12");
    quav_keys(s, "CHS");
    EXPECT_TRUE(s.entry_active);
    EXPECT_STREQ(s.entry, "-12");
    EXPECT_EQ(s.x, -12);
    EXPECT_EQ(s.last_x, 0);
}

// STOP typed at the keyboard only closes the entry: X=42, lift on, and the result is HALT. The
// byte comparison then shows PAUSE changes nothing at all.
TEST(EngineStack, InteractiveStopAndPauseOnlyCommit) {
    quav_state s = quav_fresh();
    quav_keys(s, "42");
    EXPECT_EQ(quav_keys(s, "STOP"), quav_exec_result::QUAV_HALT);
    EXPECT_FALSE(s.entry_active);
    EXPECT_EQ(s.x, 42);
    EXPECT_TRUE(s.lift);
    quav_state before = s;
    EXPECT_EQ(quav_keys(s, "PAUSE"), quav_exec_result::QUAV_OK);
    EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
}

// X keeps the last value that parsed (1e99) while the text becomes 1e999, which overflows a
// double. The next operation and ENTER both fail with Syntax, and the entry stays open for
// editing.
TEST(EngineStack, UnparsableEntryFailsWithSyntaxAndStays) {
    quav_state s = quav_fresh();
    quav_keys(s, "1e99");
    orven_quav_input_backspace(&s);  // 1e9
    orven_quav_input_digit(&s, 9);   // 1e99
    orven_quav_input_digit(&s, 9);   // 1e999 does not parse
    EXPECT_STREQ(s.entry, "1e999");
    EXPECT_EQ(s.x, 1e99);
    EXPECT_EQ(quav_keys(s, "SIN"), quav_exec_result::QUAV_ERROR);
    EXPECT_STREQ(s.error, "Error: Syntax");
    EXPECT_TRUE(s.entry_active);
    EXPECT_STREQ(s.entry, "1e999");
    EXPECT_EQ(quav_keys(s, "ENTER"), quav_exec_result::QUAV_ERROR);
    EXPECT_TRUE(s.entry_active);
}

// reg names the register to inspect and reg_value the value expected in it. rc is compared as an
// int.
struct RegCase {
    const char* keys;
    int reg;
    double reg_value;
    double x;
    int rc;
    const char* error;
};

class RegisterTable : public ::testing::TestWithParam<RegCase> {};

// R5 starts at 10. For example "4 STO/:5" gives 10 / 4 = 2.5 and "4 RCL-:5" gives X = 4 - 10 = -6.
// Failing rows leave both the register and X unchanged, and indexes 20 and -1 are out of range.
TEST_P(RegisterTable, Effect) {
    const RegCase& c = GetParam();
    quav_state s = quav_fresh();
    s.regs[5] = 10;
    quav_exec_result rc = quav_keys(s, c.keys);
    EXPECT_EQ(static_cast<int>(rc), c.rc) << c.keys;
    EXPECT_STREQ(s.error, c.error) << c.keys;
    EXPECT_EQ(s.regs[c.reg], c.reg_value) << c.keys;
    EXPECT_EQ(s.x, c.x) << c.keys;
}

INSTANTIATE_TEST_SUITE_P(Engine, RegisterTable, ::testing::Values(
    RegCase{"4 STO:5", 5, 4, 4, 0, ""},
    RegCase{"4 STO+:5", 5, 14, 4, 0, ""},
    RegCase{"4 STO-:5", 5, 6, 4, 0, ""},
    RegCase{"4 STO*:5", 5, 40, 4, 0, ""},
    RegCase{"4 STO/:5", 5, 2.5, 4, 0, ""},
    RegCase{"0 STO/:5", 5, 10, 0, 3, "Error: Div by 0"},
    RegCase{"1e308 ENTER STO*:5", 5, 10, 1e308, 3, "Error: Overflow"},
    RegCase{"4 RCL+:5", 5, 10, 14, 0, ""},
    RegCase{"4 RCL-:5", 5, 10, -6, 0, ""},
    RegCase{"4 RCL*:5", 5, 10, 40, 0, ""},
    RegCase{"4 RCL/:5", 5, 10, 0.4, 0, ""},
    RegCase{"4 RCL/:6", 6, 0, 4, 3, "Error: Div by 0"},
    RegCase{"4 STO:20", 5, 10, 4, 3, "Error: Reg"},
    RegCase{"4 RCL:-1", 5, 10, 4, 3, "Error: Reg"},
    RegCase{"4 CLREG", 5, 0, 4, 0, ""}));

// FIX:12 is stored as 9 digits. NORM keeps the 3 set by ENG:3. None of the mode keys move the
// stack or change lift.
TEST(EngineModes, SetModesWithoutTouchingTheStack) {
    quav_state s = stack_of(1, 2, 3, 4);
    s.lift = false;
    quav_keys(s, "RAD FIX:12");
    EXPECT_EQ(s.angle_mode, quav_angle_mode::QUAV_RAD);
    EXPECT_EQ(s.disp_mode, quav_disp_mode::QUAV_FIX);
    EXPECT_EQ(s.digits, 9);
    quav_keys(s, "SCI:2 GRAD");
    EXPECT_EQ(s.disp_mode, quav_disp_mode::QUAV_SCI);
    EXPECT_EQ(s.digits, 2);
    EXPECT_EQ(s.angle_mode, quav_angle_mode::QUAV_GRAD);
    quav_keys(s, "ENG:3 NORM DEG");
    EXPECT_EQ(s.disp_mode, quav_disp_mode::QUAV_NORM);
    EXPECT_EQ(s.digits, 3);
    EXPECT_EQ(s.x, 1);
    EXPECT_FALSE(s.lift);
}

TEST(EngineFrame, UnknownOpcodesAndNopDoNothing) {
    quav_state s = quav_fresh();
    quav_keys(s, "5");
    quav_state before = s;
    // Opcodes 110 and -3 and OP_NOP all return OK, and the state stays the same byte for byte.
    EXPECT_EQ(quav_op(s, 110), quav_exec_result::QUAV_OK);
    EXPECT_EQ(quav_op(s, quav_opcode::OP_NOP), quav_exec_result::QUAV_OK);
    EXPECT_EQ(quav_op(s, -3), quav_exec_result::QUAV_OK);
    EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
}

TEST(EngineFrame, SetBinaryAndUnaryRefuseNonFinite) {
    quav_state s = quav_fresh();
    s.x = 1;
    s.y = 2;
    // An infinite result is refused: the error text is set and X keeps 1. A -0.0 result is
    // accepted, stored as +0, and the old X goes to last_x.
    EXPECT_EQ(orven_quav_set_binary(&s, "Error: Overflow", 1.0 / 0.0), quav_exec_result::QUAV_ERROR);
    EXPECT_STREQ(s.error, "Error: Overflow");
    EXPECT_EQ(s.x, 1);
    EXPECT_EQ(orven_quav_set_unary(&s, "Error: Overflow", -0.0), quav_exec_result::QUAV_OK);
    EXPECT_FALSE(quav_is_negative_zero(s.x));
    EXPECT_EQ(s.last_x, 1);
}

}  // namespace
