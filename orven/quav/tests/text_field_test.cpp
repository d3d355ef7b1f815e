/*
 * Checks quav_filter_ops, which fills a list of operation-table indices chosen by category and by
 * a case-insensitive search. Two text helpers are tested as well: a bounded UTF-8 append that
 * drops some characters, and an ASCII-only case-insensitive substring test.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "orven/quav/core/op_table.h"
#include "orven/quav/app/text_field.h"

using namespace quav;

namespace {

// A category of -1 applies no category filter. The list is sized by QUAV_OP_COUNT because no more
// indices than the table holds can match.
std::vector<std::string> names(int category, const char* search) {
    int list[QUAV_OP_COUNT];
    int n = quav_filter_ops(category, search, list);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(ORVEN_QUAV_OP_TABLE[list[i]].name);
    return out;
}

TEST(FuncFilter, SearchFindsNamesLabelsAndDescriptions) {
    // Names such as COS match "sin" through their label or description, and results come back in
    // table order.
    EXPECT_EQ(names(-1, "sin"),
              (std::vector<std::string>{"SIN", "COS", "ASIN", "ACOS", "SINH", "COSH", "ASINH"}));
    EXPECT_EQ(names(-1, "").size(), 108u);  // NOP and NUM are never listed
    EXPECT_TRUE(names(-1, "zzz").empty());
}

TEST(FuncFilter, CategoryKeepsTableOrder) {
    std::vector<std::string> flow = names(static_cast<int>(quav_op_category::CAT_FLOW), "");
    ASSERT_EQ(flow.size(), 20u);
    EXPECT_EQ(flow.front(), "LBL");
    EXPECT_EQ(flow.back(), "STOP");
    EXPECT_EQ(names(static_cast<int>(quav_op_category::CAT_MODE), "fix"), (std::vector<std::string>{"FIX"}));
}

TEST(TextField, FilteredAppend) {
    char field[32] = "";
    // In numeric mode, 'x', '=', the space and 'm' are dropped and "1.5e3" is kept; the return
    // value is the resulting length, 5.
    EXPECT_EQ(append_utf8_filtered(field, sizeof field, "x=1.5e3 m", true), 5u);
    EXPECT_STREQ(field, "1.5e3");
    char search[48] = "";
    std::string longer(100, 'a');
    // The length is capped at the buffer size minus the terminator: 48 - 1 = 47.
    EXPECT_EQ(append_utf8_filtered(search, sizeof search, longer.c_str(), false), 47u);
    char title[8] = "ab";
    // The tab and the DEL byte are dropped and the two-byte UTF-8 sequence is kept whole. "abcd",
    // those two bytes and "x" make 7 bytes, which fills the 8-byte buffer, so "yz" is lost.
    EXPECT_EQ(append_utf8_filtered(title, sizeof title, "c\td\x7f\xc3\xa9xyz", false), 7u);
    EXPECT_STREQ(title, "abcd\xc3\xa9x");
    EXPECT_EQ(append_utf8_filtered(title, sizeof title, nullptr, false), 7u);
}

TEST(TextField, ContainsIgnoringAsciiCase) {
    EXPECT_TRUE(contains_ci("Hyperbolic cosine", "COS"));
    EXPECT_TRUE(contains_ci("abc", ""));
    EXPECT_FALSE(contains_ci("", "a"));
    EXPECT_FALSE(contains_ci(nullptr, "a"));
    EXPECT_TRUE(contains_ci("\xc3\x89t\xc3\xa9", "T\xc3\xa9"));
    // Bytes outside ASCII are compared exactly, so a case difference there does not match.
    EXPECT_FALSE(contains_ci("\xc3\xa9", "\xc3\x89"));
}

}  // namespace
