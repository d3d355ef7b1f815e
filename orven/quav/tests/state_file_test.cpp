/*
 * Tests the tab-separated state file: an exact round trip of every field, the exact text of its
 * first lines, clamping and skipping of bad input, a leading byte order mark, missing paths and
 * save failures. Saves create missing parent directories and give the file mode 0600. Loads that
 * cannot read a value leave the state's current value in place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/text.h"
#include "orven/quav/core/op_table.h"
#include "orven/quav/files/state_file.h"
#include "orven/quav/files/step_line.h"
#include "orven/quav/tests/quav_test_util.h"
#include "testing/fixtures.h"

using namespace quav;

namespace {

// Fills each kind of field with values that are hard to round-trip: 0.1 + 0.2, a tiny negative,
// the largest double, a tab in the title, a newline in the description, and a literal step written
// with 29 digits after the point. pc 4 points inside the six steps.
quav_state rich_state() {
    quav_state s = quav_fresh();
    s.x = 0.1 + 0.2;
    s.y = -1e-300;
    s.z = 1.7976931348623157e308;
    s.t = 12345.678;
    s.last_x = 3;
    s.lift = true;
    s.angle_mode = quav_angle_mode::QUAV_GRAD;
    s.disp_mode = quav_disp_mode::QUAV_ENG;
    s.digits = 7;
    for (int i = 0; i < QUAV_REGS; ++i) s.regs[i] = i * 1.1;
    s.stat_n = 3;
    s.sum_x = 6;
    s.sum_x2 = 14;
    s.sum_y = 15;
    s.sum_y2 = 83;
    s.sum_xy = 34;
    const char* lines[] = {"LBL 1", "STO 05", "1.00000000000000000000000000000e5", "0.1", "SIG+", "GTO 1"};
    for (const char* l : lines) {
        char err[64];
        orven_quav_parse_step_line(l, &s.steps[s.step_count++], err);
    }
    s.pc = 4;
    base::copy_bounded(s.title, "Tab\there");
    base::copy_bounded(s.description, "Line\nbreak");
    base::copy_bounded(s.program_path, "/tmp/x.rpn");
    return s;
}

// Doubles are compared with ==, so the text must carry every bit. A tab or newline in a string
// comes back as a space, keeping each field on its own tab column and line.
TEST(StateFile, RoundTripIsExact) {
    testing_support::TempDir dir;
    quav_state s = rich_state();
    std::string p = dir.file("a/b/state.tsv");
    orven_quav_save_state(&s, p.c_str());
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    quav_state back = quav_fresh();
    orven_quav_load_state(&back, p.c_str());
    EXPECT_EQ(back.x, s.x);
    EXPECT_EQ(back.y, s.y);
    EXPECT_EQ(back.z, s.z);
    EXPECT_EQ(back.t, s.t);
    EXPECT_EQ(back.last_x, s.last_x);
    EXPECT_TRUE(back.lift);
    EXPECT_EQ(back.angle_mode, quav_angle_mode::QUAV_GRAD);
    EXPECT_EQ(back.disp_mode, quav_disp_mode::QUAV_ENG);
    EXPECT_EQ(back.digits, 7);
    EXPECT_EQ(back.pc, 4);
    EXPECT_STREQ(back.title, "Tab here");
    EXPECT_STREQ(back.description, "Line break");
    EXPECT_STREQ(back.program_path, "/tmp/x.rpn");
    for (int i = 0; i < QUAV_REGS; ++i) EXPECT_EQ(back.regs[i], s.regs[i]);
    EXPECT_EQ(back.stat_n, 3);
    EXPECT_EQ(back.sum_xy, 34);
    ASSERT_EQ(back.step_count, s.step_count);
    for (int i = 0; i < s.step_count; ++i) {
        EXPECT_EQ(back.steps[i].op, s.steps[i].op);
        EXPECT_EQ(back.steps[i].arg, s.steps[i].arg);
        EXPECT_EQ(back.steps[i].value, s.steps[i].value);
    }
}

// STACK holds x, y, z, t, last_x and lift as 0 or 1. MODE holds angle, display, digits, pc, title
// and an empty description field. Registers get MEM lines such as the one for 19, and STAT holds n
// and the five sums. No DESC line is written.
TEST(StateFile, ExactLines) {
    quav_state s = quav_fresh();
    s.x = 5;
    s.y = 2;
    s.last_x = 3;
    s.lift = true;
    std::string text = orven_quav_state_text(s);
    EXPECT_EQ(text.substr(0, text.find("MEM")),
              "STACK\t5\t2\t0\t0\t3\t1\nMODE\t0\t0\t4\t0\tUntitled\t\n");
    EXPECT_NE(text.find("MEM\t19\t0\nSTAT\t0\t0\t0\t0\t0\t0\n"), std::string::npos);
    EXPECT_EQ(text.find("DESC"), std::string::npos);
}

// X of -0 loads as +0, and lift 0 is false. Angle 5 and display 7 clamp to GRAD and ENG, and
// digits 15 to 9. pc 12 falls back to 0, and an empty title keeps Untitled. MEM 25 is ignored,
// while MEM 2 -0 clears regs[2] to +0. A count of -4 reads as 0. STO 99 fails to parse and is
// dropped, so COS becomes the second step.
TEST(StateFile, ClampsAndDrops) {
    testing_support::TempDir dir;
    std::string p = dir.write("state.tsv",
                              "STACK\t-0\t1\t2\t3\t4\t0\n"
                              "MODE\t5\t7\t15\t12\t\n"
                              "MEM\t25\t9\n"
                              "MEM\t2\t-0\n"
                              "STAT\t-4\t1\t2\t3\t4\t5\n"
                              "STEP\t0\tSIN\n"
                              "STEP\t1\tSTO 99\n"
                              "STEP\t2\tCOS\n"
                              "BOGUS\t1\n"
                              "STACK\t1\n"
                              "\n");
    quav_state s = quav_fresh();
    s.regs[2] = 5;
    orven_quav_load_state(&s, p.c_str());
    EXPECT_FALSE(quav_is_negative_zero(s.x));
    EXPECT_EQ(s.y, 1);
    EXPECT_FALSE(s.lift);
    EXPECT_EQ(s.angle_mode, quav_angle_mode::QUAV_GRAD);
    EXPECT_EQ(s.disp_mode, quav_disp_mode::QUAV_ENG);
    EXPECT_EQ(s.digits, 9);
    EXPECT_STREQ(s.title, "Untitled");
    EXPECT_EQ(s.regs[2], 0);
    EXPECT_FALSE(quav_is_negative_zero(s.regs[2]));
    EXPECT_EQ(s.stat_n, 0);
    ASSERT_EQ(s.step_count, 2);
    EXPECT_EQ(s.steps[0].op, quav_opcode::OP_SIN);
    EXPECT_EQ(s.steps[1].op, quav_opcode::OP_COS);
    EXPECT_EQ(s.pc, 0);  // 12 is past the end of 2 steps
}

TEST(StateFile, LeadingByteOrderMarkIsDropped) {
    // An editor's mark must not cost the first line: the next save would drop it.
    testing_support::TempDir dir;
    std::string p = dir.write("state.tsv", "\xEF\xBB\xBFSTACK\t1\t2\t3\t4\t5\t1\nMEM\t3\t7\n");
    quav_state s = quav_fresh();
    orven_quav_load_state(&s, p.c_str());
    EXPECT_EQ(s.x, 1);
    EXPECT_EQ(s.t, 4);
    EXPECT_TRUE(s.lift);
    EXPECT_EQ(s.regs[3], 7);
}

// Both a nonexistent file and an empty path leave the fresh defaults.
TEST(StateFile, MissingFileKeepsDefaults) {
    testing_support::TempDir dir;
    quav_state s = quav_fresh();
    orven_quav_load_state(&s, dir.file("none.tsv").c_str());
    orven_quav_load_state(&s, "");
    EXPECT_EQ(s.digits, 4);
    EXPECT_STREQ(s.title, "Untitled");
}

TEST(StateFile, LeftoverTemporaryFileDoesNotBlockSaving) {
    testing_support::TempDir dir;
    quav_state s = quav_fresh();
    const std::string p = dir.file("state.tsv");
    // What a crashed run with this process id could have left: a link
    // under the name a save by this process would have used.
    const std::string leftover = p + ".tmp." + std::to_string(static_cast<long>(getpid()));
    // The leftover is a symlink to a path that does not exist. The save must still leave p
    // starting with STACK 7 and with mode 0600.
    ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), leftover.c_str()), 0);
    s.x = 7;
    orven_quav_save_state(&s, p.c_str());
    EXPECT_EQ(testing_support::TempDir::read(p).rfind("STACK\t7\t", 0), 0u);
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A read-only directory (0500) blocks the save, so p must keep its earlier text. Root ignores the
// permission, so the check runs only for other users. A save to an empty path must simply return.
TEST(StateFile, UnwritableKeepsThePreviousFile) {
    testing_support::TempDir dir;
    quav_state s = quav_fresh();
    std::string p = dir.file("state.tsv");
    orven_quav_save_state(&s, p.c_str());
    std::string before = testing_support::TempDir::read(p);
    chmod(dir.path().c_str(), 0500);
    s.x = 99;
    orven_quav_save_state(&s, p.c_str());
    chmod(dir.path().c_str(), 0700);
    if (geteuid() != 0) {
        EXPECT_EQ(testing_support::TempDir::read(p), before);
    }
    orven_quav_save_state(&s, "");
}

}  // namespace
