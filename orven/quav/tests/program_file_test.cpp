/*
 * Tests reading and writing .rpn program files: header comments, MODE and DISP lines, step lines,
 * the 100-step limit, byte order marks, very long files, write failures and the title-to-filename
 * rule. Each test writes text into a TempDir and loads it into a fresh quav_state. It then checks
 * the fields the loader set, or the error text it left in s.error. Save tests compare the written
 * file byte for byte and load it again to compare every step's op, arg and value.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/text.h"
#include "orven/quav/core/op_table.h"
#include "orven/quav/files/program_file.h"
#include "orven/quav/files/step_line.h"
#include "orven/quav/tests/quav_test_util.h"
#include "testing/fixtures.h"

using namespace quav;

namespace {

// Builds n lines of SIN, each one step, to probe the step limit.
std::string many_steps(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "SIN\n";
    return out;
}

// The header tolerates CRLF endings, and the title value is trimmed of surrounding spaces.
// Lowercase mode rad and mixed-case Disp sci 3 set angle, display and digits. The blank line is
// skipped. A leading 01 on a line is not counted as a step. The trailing # loop is dropped from
// LBL 3. 0.1 becomes a NUM step. The loaded path is kept in program_path.
TEST(ProgramFile, ReadsHeadersAndSteps) {
    testing_support::TempDir dir;
    std::string p = dir.write("demo.rpn",
                              "# QUAV Program\r\n# Title:   Demo  \n# Description: Adds\n"
                              "mode rad\nDisp sci 3\n\n01 STO 05\nLBL 3 # loop\n0.1\nSIG+\n");
    quav_state s = quav_fresh();
    ASSERT_TRUE(orven_quav_load_program_file(&s, p.c_str())) << s.error;
    EXPECT_STREQ(s.title, "Demo");
    EXPECT_STREQ(s.description, "Adds");
    EXPECT_EQ(s.angle_mode, quav_angle_mode::QUAV_RAD);
    EXPECT_EQ(s.disp_mode, quav_disp_mode::QUAV_SCI);
    EXPECT_EQ(s.digits, 3);
    ASSERT_EQ(s.step_count, 4);
    EXPECT_EQ(s.steps[0].op, quav_opcode::OP_STO);
    EXPECT_EQ(s.steps[1].op, quav_opcode::OP_LBL);
    EXPECT_EQ(s.steps[2].op, quav_opcode::OP_NUM);
    EXPECT_EQ(s.steps[3].op, quav_opcode::OP_SIG_ADD);
    EXPECT_STREQ(s.program_path, p.c_str());
}

// Steps are parsed straight into s.steps and then saved. With no description set, no Description
// line is written. MODE and DISP are written in upper case. A register argument is padded to two
// digits, so STO 5 is saved as STO 05. The missing parent directories sub/dir are created with
// mode 0700.
TEST(ProgramFile, WritesAndReadsBack) {
    testing_support::TempDir dir;
    quav_state s = quav_fresh();
    const char* lines[] = {"STO 5", "LBL 3", "0.1", "SIG+"};
    for (const char* l : lines) {
        char err[64];
        ASSERT_TRUE(orven_quav_parse_step_line(l, &s.steps[s.step_count++], err));
    }
    base::copy_bounded(s.title, "Roundtrip");
    s.disp_mode = quav_disp_mode::QUAV_FIX;
    s.digits = 2;
    std::string p = dir.file("sub/dir/out.rpn");
    ASSERT_TRUE(orven_quav_save_program_file(&s, p.c_str())) << s.error;
    EXPECT_EQ(testing_support::TempDir::read(p),
              "# QUAV Program\n# Title: Roundtrip\nMODE DEG\nDISP FIX 2\nSTO 05\nLBL 3\n0.1\nSIG+\n");
    struct stat st {};
    ASSERT_EQ(stat(dir.file("sub").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Loading the saved text must reproduce each step's op, arg and value, and the FIX display
    // mode.
    quav_state back = quav_fresh();
    ASSERT_TRUE(orven_quav_load_program_file(&back, p.c_str()));
    ASSERT_EQ(back.step_count, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(back.steps[i].op, s.steps[i].op);
        EXPECT_EQ(back.steps[i].arg, s.steps[i].arg);
        EXPECT_EQ(back.steps[i].value, s.steps[i].value);
    }
    EXPECT_EQ(back.disp_mode, quav_disp_mode::QUAV_FIX);
}

// The literal has 29 digits after the point. After a load, a save over the same file and another
// load, the value must still be exactly 100000.
TEST(ProgramFile, LongLiteralSurvivesSaveAndLoad) {
    testing_support::TempDir dir;
    std::string p = dir.write("long.rpn", "1.00000000000000000000000000000e5\n");
    quav_state s = quav_fresh();
    ASSERT_TRUE(orven_quav_load_program_file(&s, p.c_str()));
    ASSERT_TRUE(orven_quav_save_program_file(&s, p.c_str()));
    quav_state back = quav_fresh();
    ASSERT_TRUE(orven_quav_load_program_file(&back, p.c_str()));
    EXPECT_EQ(back.steps[0].value, 100000.0);
}

// A 101-step file fails with the limit message and keeps the earlier two steps and their path, so
// a failed load leaves the current program untouched. Exactly 100 steps loads.
TEST(ProgramFile, TooManyStepsKeepsTheProgram) {
    testing_support::TempDir dir;
    quav_state s = quav_fresh();
    std::string good = dir.write("good.rpn", "SIN\nCOS\n");
    ASSERT_TRUE(orven_quav_load_program_file(&s, good.c_str()));
    std::string p = dir.write("big.rpn", many_steps(101));
    EXPECT_FALSE(orven_quav_load_program_file(&s, p.c_str()));
    EXPECT_STREQ(s.error, "Program > 100 steps");
    EXPECT_EQ(s.step_count, 2);
    EXPECT_STREQ(s.program_path, good.c_str());
    std::string hundred = dir.write("hundred.rpn", many_steps(100));
    EXPECT_TRUE(orven_quav_load_program_file(&s, hundred.c_str()));
    EXPECT_EQ(s.step_count, 100);
}

// A register argument out of range and an unknown mnemonic each fail the whole load, even after a
// good SIN line and blank lines. A missing file, a directory and an empty path all fail to open.
TEST(ProgramFile, ErrorsNameTheLine) {
    testing_support::TempDir dir;
    quav_state s = quav_fresh();
    std::string p = dir.write("bad.rpn", "SIN\nSTO 20\n");
    EXPECT_FALSE(orven_quav_load_program_file(&s, p.c_str()));
    EXPECT_STREQ(s.error, "Register out of range");
    p = dir.write("unknown.rpn", "SIN\n\n\nFOO 1\n");
    EXPECT_FALSE(orven_quav_load_program_file(&s, p.c_str()));
    EXPECT_STREQ(s.error, "Unknown step: FOO");
    EXPECT_FALSE(orven_quav_load_program_file(&s, dir.file("missing.rpn").c_str()));
    EXPECT_STREQ(s.error, "Open failed");
    EXPECT_FALSE(orven_quav_load_program_file(&s, dir.path().c_str()));
    EXPECT_STREQ(s.error, "Open failed");
    EXPECT_FALSE(orven_quav_load_program_file(&s, ""));
}

// Unknown MODE and DISP words leave angle and display at their defaults, but DISP BOGUS 3 still
// sets digits to 3. Digits above 9 are clamped, so 15 becomes 9. The word grd selects GRAD.
TEST(ProgramFile, ModeLinesAnyCase) {
    testing_support::TempDir dir;
    quav_state s = quav_fresh();
    std::string p = dir.write("m.rpn", "MODE XYZ\nDISP BOGUS 3\n");
    ASSERT_TRUE(orven_quav_load_program_file(&s, p.c_str()));
    EXPECT_EQ(s.angle_mode, quav_angle_mode::QUAV_DEG);
    EXPECT_EQ(s.disp_mode, quav_disp_mode::QUAV_NORM);
    EXPECT_EQ(s.digits, 3);
    p = dir.write("g.rpn", "mode grd\ndisp eng 15\n");
    ASSERT_TRUE(orven_quav_load_program_file(&s, p.c_str()));
    EXPECT_EQ(s.angle_mode, quav_angle_mode::QUAV_GRAD);
    EXPECT_EQ(s.disp_mode, quav_disp_mode::QUAV_ENG);
    EXPECT_EQ(s.digits, 9);
}

// With no Title header, the title is the file name minus its last extension: demo.v2.rpn gives
// demo.v2. For .hidden, whose only dot is the first character, the whole name is kept. An empty
// file leaves 0 steps and pc 0, even though step_count was 3 before the load.
TEST(ProgramFile, TitleFromFileName) {
    testing_support::TempDir dir;
    quav_state s = quav_fresh();
    std::string p = dir.write("demo.v2.rpn", "SIN\n");
    ASSERT_TRUE(orven_quav_load_program_file(&s, p.c_str()));
    EXPECT_STREQ(s.title, "demo.v2");
    p = dir.write(".hidden", "");
    s.step_count = 3;
    ASSERT_TRUE(orven_quav_load_program_file(&s, p.c_str()));
    EXPECT_STREQ(s.title, ".hidden");
    EXPECT_EQ(s.step_count, 0);
    EXPECT_EQ(s.pc, 0);
}

// Rows with no Title header fall back to the file name bom. The third row splits the literal
// because a hex escape would otherwise swallow the 2. The last line is 512 characters after the
// mark, so the 511 kept end just before the 7 and the step reads as STO 05.
TEST(ProgramFile, LeadingByteOrderMarkIsDropped) {
    // The mark before each kind of first line; the 511 bytes a line keeps
    // are counted after it.
    const struct {
        std::string text;
        const char* title;
        quav_angle_mode mode;
        int steps;
    } rows[] = {
        {"\xEF\xBB\xBF# Title: Marked\nSIN\n", "Marked", quav_angle_mode::QUAV_DEG, 1},
        {"\xEF\xBB\xBFMODE RAD\nSIN\n", "bom", quav_angle_mode::QUAV_RAD, 1},
        {"\xEF\xBB\xBF" "2\nSIN\n", "bom", quav_angle_mode::QUAV_DEG, 2},
        {"\xEF\xBB\xBFSTO 05" + std::string(505, ' ') + "7\n", "bom", quav_angle_mode::QUAV_DEG, 1},
    };
    testing_support::TempDir dir;
    for (const auto& r : rows) {
        std::string p = dir.write("bom.rpn", r.text);
        quav_state s = quav_fresh();
        ASSERT_TRUE(orven_quav_load_program_file(&s, p.c_str())) << r.text << ": " << s.error;
        EXPECT_STREQ(s.title, r.title) << r.text;
        EXPECT_EQ(s.angle_mode, r.mode) << r.text;
        EXPECT_EQ(s.step_count, r.steps) << r.text;
    }
}

TEST(ProgramFile, LongFileIsReadWhole) {
    // Comments push STO 15 beyond 32767 bytes; it must not be cut to STO 1.
    testing_support::TempDir dir;
    // Lines of 73 bytes are added until the text reaches 32777 bytes (449 lines). Resizing to
    // 32763 then cuts the last comment line short. The newline lands at byte 32763, so STO 15
    // starts at 32764 and its digits lie past byte 32767.
    std::string text;
    while (text.size() < 32760) text += "# " + std::string(70, 'x') + "\n";
    text.resize(32763, '#');
    text += "\nSTO 15\n";
    std::string p = dir.write("long.rpn", text);
    quav_state s = quav_fresh();
    ASSERT_TRUE(orven_quav_load_program_file(&s, p.c_str())) << s.error;
    ASSERT_EQ(s.step_count, 1);
    EXPECT_EQ(s.steps[0].op, quav_opcode::OP_STO);
    EXPECT_EQ(s.steps[0].arg, 15);
}

// An empty path fails. A path whose parent is a regular file fails with Write failed.
TEST(ProgramFile, WriteFailures) {
    testing_support::TempDir dir;
    quav_state s = quav_fresh();
    EXPECT_FALSE(orven_quav_save_program_file(&s, ""));
    std::string blocker = dir.write("file", "x");
    EXPECT_FALSE(orven_quav_save_program_file(&s, (blocker + "/p.rpn").c_str()));
    EXPECT_STREQ(s.error, "Write failed");
    // Renaming over a directory fails: the temporary file goes away.
    std::filesystem::create_directory(dir.file("target.rpn"));
    EXPECT_FALSE(orven_quav_save_program_file(&s, dir.file("target.rpn").c_str()));
    EXPECT_STREQ(s.error, "Save failed");
    // The two entries are the blocker file and the target.rpn directory; a third would be a
    // leftover temporary file.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
    EXPECT_EQ(files, 2);
}

// Titles become lowercase names. Runs of spaces, punctuation and underscores become one hyphen,
// and hyphens at either end are dropped. Non-ASCII bytes vanish with no hyphen, so Ünïcode gives
// ncode. A trailing rpn word or .rpn extension is not doubled, though a title of just rpn is kept.
// An empty result becomes program. The stem is capped at 43 characters.
TEST(FileName, FromTitle) {
    struct Case {
        const char* title;
        const char* name;
    } cases[] = {
        {"My Program!", "my-program.rpn"}, {"  __x__  ", "x.rpn"},     {"Test RPN", "test.rpn"},
        {".RPN", "program.rpn"},           {"rpn", "rpn.rpn"},         {"", "program.rpn"},
        {"My Prog", "my-prog.rpn"},        {"demo.rpn", "demo.rpn"},   {"!!!", "program.rpn"},
        {"Ünïcode ok", "ncode-ok.rpn"},    {"a - b", "a-b.rpn"},
        {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopq.rpn"},
    };
    for (const Case& c : cases) {
        char out[96];
        orven_quav_sanitize_filename(c.title, out);
        EXPECT_STREQ(out, c.name) << c.title;
    }
}

}  // namespace
