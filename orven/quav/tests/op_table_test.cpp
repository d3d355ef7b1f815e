/*
 * Checks the static opcode table. Each row must be found again by its code and by its name, and
 * codes and names must be unique. A few rows at fixed positions must carry the expected names,
 * labels, descriptions, categories and argument kinds.
 */
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "orven/quav/core/op_table.h"

using namespace quav;

namespace {

// With 110 distinct codes and 109 the largest, the codes fill 0 to 109 with no gaps, and code 110
// must find nothing. Only NOP and NUM are left out of the browser. Name lookup is case sensitive:
// SIN is the first row, yet sin returns null.
TEST(OpTable, EveryOpcodeOnceAndNamesUnique) {
    std::set<uint32_t> codes;
    std::set<std::string> names;
    for (const quav_op_info& row : ORVEN_QUAV_OP_TABLE) {
        codes.insert(static_cast<uint32_t>(row.op));
        names.insert(row.name);
        EXPECT_EQ(orven_quav_op_by_code(row.op), &row);
        EXPECT_EQ(orven_quav_op_by_name(row.name), &row);
        EXPECT_EQ(row.in_browser, row.op == quav_opcode::OP_NOP || row.op == quav_opcode::OP_NUM ? 0u : 1u) << row.name;
    }
    EXPECT_EQ(codes.size(), 110u);
    EXPECT_EQ(*codes.rbegin(), 109u);
    EXPECT_EQ(names.size(), 110u);
    EXPECT_EQ(orven_quav_op_by_code(static_cast<quav_opcode>(110)), nullptr);
    EXPECT_EQ(orven_quav_op_by_name("sin"), nullptr);
}

// Table order is browser order, so indices 0, 12, 18 and 109 pin where those rows sit. NUM must
// stay last.
TEST(OpTable, BrowserOrderAndRows) {
    EXPECT_STREQ(ORVEN_QUAV_OP_TABLE[0].name, "SIN");
    EXPECT_STREQ(ORVEN_QUAV_OP_TABLE[12].name, "->P");
    EXPECT_STREQ(ORVEN_QUAV_OP_TABLE[18].name, "+");
    EXPECT_STREQ(ORVEN_QUAV_OP_TABLE[109].name, "NUM");
    const quav_op_info* abs = orven_quav_op_by_name("ABS");
    EXPECT_STREQ(abs->label, "|x|");
    EXPECT_EQ(abs->category, quav_op_category::CAT_MATH);
    EXPECT_STREQ(orven_quav_op_by_name("ATANH")->desc, "Inverse hyperbolic tan (|X| < 1)");
    EXPECT_EQ(orven_quav_op_by_name("STO")->arg_kind, quav_arg_kind::ARG_REG);
    EXPECT_EQ(orven_quav_op_by_name("ISG")->arg_kind, quav_arg_kind::ARG_REG);
    EXPECT_EQ(orven_quav_op_by_name("GSB")->arg_kind, quav_arg_kind::ARG_LABEL);
    EXPECT_EQ(orven_quav_op_by_name("ENG")->arg_kind, quav_arg_kind::ARG_DIGIT);
    EXPECT_EQ(orven_quav_op_by_name("RAND")->category, quav_op_category::CAT_MATH);
    EXPECT_EQ(orven_quav_op_by_name("CLREG")->category, quav_op_category::CAT_STK);
    EXPECT_EQ(orven_quav_op_by_name("NOP")->category, quav_op_category::CAT_FLOW);
    EXPECT_EQ(orven_quav_op_by_name("ENG")->category, quav_op_category::CAT_MODE);
}

}  // namespace
