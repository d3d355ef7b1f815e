/*
 * Table-driven tests of the step-line parser and writer. Each case feeds one text line to
 * orven_quav_parse_step_line and checks the success flag, the exact error text left in the
 * caller's buffer and, on success, the opcode and argument. Further tests cover number literals
 * and the glued-prefix matcher. They also round-trip parsed steps through
 * orven_quav_format_step_line to check the canonical text it writes.
 */
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "orven/quav/core/op_table.h"
#include "orven/quav/files/step_line.h"

using namespace quav;

namespace {

// error is the exact text expected in the buffer and is empty when there is none; op and arg are
// compared only when ok is true.
struct ParseCase {
    const char* line;
    bool ok;
    quav_opcode op;
    int arg;
    const char* error;
};

class StepParser : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StepParser, Line) {
    const ParseCase& c = GetParam();
    quav_step step{};
    // Prefilling with "junk" lets the string check prove that the parser overwrites the buffer on
    // every path, including successes and blank lines whose expected message is empty.
    char err[64] = "junk";
    bool ok = orven_quav_parse_step_line(c.line, &step, err);
    // An assertion rather than an expectation, so the fields of a step that failed to parse are
    // never compared.
    ASSERT_EQ(ok, c.ok) << c.line << " -> " << err;
    EXPECT_STREQ(err, c.error) << c.line;
    if (ok) {
        EXPECT_EQ(step.op, c.op) << c.line;
        EXPECT_EQ(step.arg, c.arg) << c.line;
    }
}

// The cases pin the accepted grammar. A leading step number such as "01", "1:" or "12" is skipped,
// but "12345" is itself the literal. A register may be glued or spaced, with an optional R, and 20
// is out of range. LBL takes one digit and no R. Text after '#' or after a complete step is
// ignored. Comment-only and blank lines fail with an empty message. A literal that overflows a
// double, like 1e400, is an unknown step.
INSTANTIATE_TEST_SUITE_P(Files, StepParser, ::testing::Values(
    ParseCase{"01 STO 05", true, quav_opcode::OP_STO, 5, ""},
    ParseCase{"1: STO R05", true, quav_opcode::OP_STO, 5, ""},
    ParseCase{"sto05", true, quav_opcode::OP_STO, 5, ""},
    ParseCase{"STO05", true, quav_opcode::OP_STO, 5, ""},
    ParseCase{"STO r7", true, quav_opcode::OP_STO, 7, ""},
    ParseCase{"STO+05", true, quav_opcode::OP_STO_ADD, 5, ""},
    ParseCase{"rcl/19", true, quav_opcode::OP_RCL_DIV, 19, ""},
    ParseCase{"STO 20", false, quav_opcode::OP_NOP, 0, "Register out of range"},
    ParseCase{"STO", false, quav_opcode::OP_NOP, 0, "Missing argument for STO"},
    ParseCase{"sto", false, quav_opcode::OP_NOP, 0, "Missing argument for STO"},
    ParseCase{"STO x", false, quav_opcode::OP_NOP, 0, "Bad argument for STO"},
    ParseCase{"STO R", false, quav_opcode::OP_NOP, 0, "Bad argument for STO"},
    ParseCase{"LBL R5", false, quav_opcode::OP_NOP, 0, "Bad argument for LBL"},
    ParseCase{"FIX10", false, quav_opcode::OP_NOP, 0, "Unknown step: FIX10"},
    ParseCase{"LBL 10", false, quav_opcode::OP_NOP, 0, "Argument out of range"},
    ParseCase{"lbl3", true, quav_opcode::OP_LBL, 3, ""},
    ParseCase{"FIX 4", true, quav_opcode::OP_FIX, 4, ""},
    ParseCase{"3.14", true, quav_opcode::OP_NUM, 0, ""},
    ParseCase{"1e400", false, quav_opcode::OP_NOP, 0, "Unknown step: 1e400"},
    ParseCase{"NUM", false, quav_opcode::OP_NOP, 0, "Unknown step: NUM"},
    ParseCase{"NOP", true, quav_opcode::OP_NOP, 0, ""},
    ParseCase{"x<>y", true, quav_opcode::OP_SWAP, 0, ""},
    ParseCase{"Y^X", true, quav_opcode::OP_POW, 0, ""},
    ParseCase{"r/s", true, quav_opcode::OP_STOP, 0, ""},
    ParseCase{"clrg", true, quav_opcode::OP_CLREG, 0, ""},
    ParseCase{"grd", true, quav_opcode::OP_GRAD, 0, ""},
    ParseCase{"STO 05 # keep", true, quav_opcode::OP_STO, 5, ""},
    ParseCase{"# note", false, quav_opcode::OP_NOP, 0, ""},
    ParseCase{"   ", false, quav_opcode::OP_NOP, 0, ""},
    ParseCase{"SIN extra words here", true, quav_opcode::OP_SIN, 0, ""},
    ParseCase{"12 SIN", true, quav_opcode::OP_SIN, 0, ""},
    ParseCase{"12345 SIN", true, quav_opcode::OP_NUM, 0, ""},
    ParseCase{"42", true, quav_opcode::OP_NUM, 0, ""},
    ParseCase{"e", true, quav_opcode::OP_E, 0, ""},
    ParseCase{"->hms", true, quav_opcode::OP_TO_HMS, 0, ""},
    ParseCase{"sin!", false, quav_opcode::OP_NOP, 0, "Unknown step: sin!"}));

// "-0" with surrounding spaces still parses as a number, and "0.1" keeps its source text alongside
// a value equal to the double literal 0.1.
TEST(StepParser, NumberKeepsItsLiteral) {
    quav_step step{};
    char err[64];
    ASSERT_TRUE(orven_quav_parse_step_line("  -0  ", &step, err));
    EXPECT_EQ(step.op, quav_opcode::OP_NUM);
    // A false sign bit means negative zero is stored as positive zero.
    EXPECT_FALSE(std::signbit(step.value));
    ASSERT_TRUE(orven_quav_parse_step_line("0.1", &step, err));
    EXPECT_STREQ(step.text, "0.1");
    EXPECT_EQ(step.value, 0.1);
}

// The matcher needs digits directly after the prefix, with nothing else after them and a value no
// greater than the limit. "GTO10" exceeds 9 and "GTO1x" has a trailing letter. A leading zero is
// fine, so "STO019" gives 19 under a limit of 19.
TEST(StepParser, GluedPrefix) {
    quav_step step{};
    EXPECT_TRUE(orven_quav_try_glued_prefix("GTO7", "GTO", quav_opcode::OP_GTO, 9, &step));
    EXPECT_EQ(step.arg, 7);
    EXPECT_FALSE(orven_quav_try_glued_prefix("GTO", "GTO", quav_opcode::OP_GTO, 9, &step));
    EXPECT_FALSE(orven_quav_try_glued_prefix("GTO1x", "GTO", quav_opcode::OP_GTO, 9, &step));
    EXPECT_FALSE(orven_quav_try_glued_prefix("GTO10", "GTO", quav_opcode::OP_GTO, 9, &step));
    EXPECT_TRUE(orven_quav_try_glued_prefix("STO019", "STO", quav_opcode::OP_STO, 19, &step));
    EXPECT_EQ(step.arg, 19);
}

struct WriteCase {
    const char* line;
    const char* written;
};

// The canonical form is an uppercase mnemonic. Register arguments are padded to two digits ("STO
// 05", "ISG 00", "RCL+ 12"), LBL and FIX get a single digit, "s+" becomes "SIG+", and number
// literals keep their own spelling such as "1e5".
TEST(StepWriter, CanonicalLines) {
    const WriteCase cases[] = {
        {"sto 5", "STO 05"}, {"LBL3", "LBL 3"}, {"0.1", "0.1"},      {"s+", "SIG+"},
        {"rcl+ r12", "RCL+ 12"}, {"fix 4", "FIX 4"}, {"->hms", "->HMS"}, {"1e5", "1e5"},
        {"isg 0", "ISG 00"},
    };
    for (const WriteCase& c : cases) {
        quav_step step{};
        char err[64], buf[96];
        ASSERT_TRUE(orven_quav_parse_step_line(c.line, &step, err)) << c.line;
        orven_quav_format_step_line(step, buf, sizeof buf);
        EXPECT_STREQ(buf, c.written) << c.line;
    }
}

TEST(StepWriter, LongLiteralKeepsItsValue) {
    // 33 characters: the text is cut to 31 and would read back as 1.
    const char* literal = "1.00000000000000000000000000000e5";
    // Guards the premise of the test: the literal must be longer than the text field keeps.
    ASSERT_EQ(std::strlen(literal), 33u);
    quav_step step{};
    char err[64], buf[96];
    ASSERT_TRUE(orven_quav_parse_step_line(literal, &step, err));
    EXPECT_EQ(step.value, 100000.0);
    orven_quav_format_step_line(step, buf, sizeof buf);
    // The writer spells the number from its value here, and that text parses back to exactly
    // 100000.
    EXPECT_STREQ(buf, "100000");
    quav_step back{};
    ASSERT_TRUE(orven_quav_parse_step_line(buf, &back, err));
    EXPECT_EQ(back.value, 100000.0);
}

// A number step with no text is written with 17 significant digits, so 0.1 appears as
// "0.10000000000000001" and reads back as the same double.
TEST(StepWriter, NumberWithoutTextAndUnknownOpcode) {
    quav_step step{};
    step.op = quav_opcode::OP_NUM;
    step.value = 0.1;
    char buf[96];
    orven_quav_format_step_line(step, buf, sizeof buf);
    EXPECT_STREQ(buf, "0.10000000000000001");
    // Under IEEE arithmetic this is positive infinity, which the writer cannot spell as a literal
    // and writes as "NOP", as it does for the opcode value 500.
    step.value = 1.0 / 0.0;
    orven_quav_format_step_line(step, buf, sizeof buf);
    EXPECT_STREQ(buf, "NOP");
    step.op = static_cast<quav_opcode>(500);
    orven_quav_format_step_line(step, buf, sizeof buf);
    EXPECT_STREQ(buf, "NOP");
}

}  // namespace
