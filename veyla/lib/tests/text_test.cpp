/*
 * Checks the byte-string helpers against fixed inputs. Trimming and case changes touch only ASCII
 * bytes, UTF-8 boundaries come from continuation bytes alone, sanitisers drop or collapse control
 * bytes, and integer parsing saturates at the type's limits.
 */
#include <gtest/gtest.h>

#include "veyla/lib/text.h"

namespace veyla {
namespace {

using namespace std::string_literals;

// Exactly the six ASCII blanks are removed. A multi-byte UTF-8 sequence at either end stays,
// because none of its bytes is in that set.
TEST(Text, TrimKeepsNonAsciiSpace) {
    EXPECT_EQ(trim_spaces(" \t\n\v\f\r"), "");
    EXPECT_EQ(trim_spaces("  a b \r\n"), "a b");
    EXPECT_EQ(trim_spaces("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
    EXPECT_EQ(trim_spaces(""), "");
}

// Letters outside ASCII keep their case in both directions, so two spellings that differ only in a
// multi-byte letter are not equal when case is ignored.
TEST(Text, CaseMappingIsAsciiOnly) {
    EXPECT_EQ(to_upper("stra\xC3\x9F" "e"), "STRA\xC3\x9F" "E");
    EXPECT_EQ(to_lower("ABC\xC3\x84"), "abc\xC3\x84");
    EXPECT_FALSE(iequals("\xC3\x84", "\xC3\xA4"));
    EXPECT_TRUE(iequals("WeEkLy", "weekly"));
    EXPECT_FALSE(iequals("week", "weekly"));
}

// An empty needle, prefix or suffix matches any text, while a needle or suffix longer than the
// text fails.
TEST(Text, PrefixSuffixContains) {
    EXPECT_TRUE(icontains("", ""));
    EXPECT_TRUE(icontains("abc", ""));
    EXPECT_FALSE(icontains("ab", "abc"));
    EXPECT_TRUE(icontains("Team Meeting", "MEET"));
    EXPECT_TRUE(starts_with("abc", ""));
    EXPECT_FALSE(starts_with("abc", "B"));
    EXPECT_TRUE(starts_with("abc", "ab"));
    EXPECT_TRUE(iends_with("x.VCS", ".vcs"));
    EXPECT_TRUE(iends_with("abc", ""));
    EXPECT_FALSE(iends_with("vcs", ".vcs"));
}

// In "a" followed by a two-byte sequence, the boundaries are 0, 1 and 3. Larger indexes are
// clamped to the size, and a string made only of continuation bytes falls back to 0.
TEST(Text, Utf8Boundaries) {
    const std::string s = "a\xC3\xA9";
    EXPECT_EQ(utf8_prev_boundary(s, 3), 1u);
    EXPECT_EQ(utf8_prev_boundary(s, 1), 0u);
    EXPECT_EQ(utf8_prev_boundary(s, 0), 0u);
    EXPECT_EQ(utf8_prev_boundary(s, 99), 1u);
    EXPECT_EQ(utf8_prev_boundary("", 5), 0u);
    EXPECT_EQ(utf8_next_boundary(s, 1), 3u);
    EXPECT_EQ(utf8_next_boundary(s, 3), 3u);
    EXPECT_EQ(utf8_next_boundary(s, 0), 1u);
    EXPECT_EQ(count_code_points(s), 2u);
    EXPECT_EQ(utf8_prev_boundary("\x80\x80", 2), 0u);
}

TEST(Text, CountWords) {
    // Only space, tab, LF and CR separate words, so a vertical tab or a NUL byte joins its
    // neighbours into one word.
    EXPECT_EQ(count_words("a\vb"), 1u);
    EXPECT_EQ(count_words("a\0b"s), 1u);
    EXPECT_EQ(count_words("a b\tc\r\nd"), 4u);
    EXPECT_EQ(count_words(" \t\r\n "), 0u);
    EXPECT_EQ(count_words(""), 0u);
}

TEST(Text, Sanitising) {
    EXPECT_EQ(single_line("  Team\r\n\tmeeting  "), "Team meeting");
    EXPECT_EQ(single_line("a\x7f\x01z\xC3\xA9"), "a z\xC3\xA9");
    // CR LF yields one LF and a lone CR yields another, giving two. NUL is dropped, and only a
    // complete three-byte BOM is removed.
    EXPECT_EQ(normalize_newlines("a\r\r\nb\0c"s), "a\n\nb"s + "c");
    EXPECT_EQ(normalize_newlines("\xEF\xBB\xBF"), "");
    EXPECT_EQ(normalize_newlines("\xEF\xBB"), "\xEF\xBB");
    EXPECT_EQ(dialable_phone("+49 (30) 123-45#"), "+493012345#");
    EXPECT_EQ(dialable_phone("tel 0+1"), "01");
    EXPECT_EQ(dialable_phone("++1"), "+1");
    EXPECT_EQ(digits_only("+1 (2) 3*#"), "123");
}

TEST(Text, SplitFields) {
    // A trailing separator yields a final empty field, and empty input yields one empty field.
    EXPECT_EQ(split_fields("a\t\tb\t", '\t'), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(split_fields("", '\t'), (std::vector<std::string>{""}));
    EXPECT_EQ(split_fields("x", ','), (std::vector<std::string>{"x"}));
}

TEST(Text, PathParts) {
    EXPECT_EQ(dir_name("a/b/c"), "a/b");
    EXPECT_EQ(dir_name("/etc"), "/");
    EXPECT_EQ(dir_name("name"), ".");
    EXPECT_EQ(dir_name(""), ".");
    EXPECT_EQ(dir_name("a/b/"), "a/b");
    EXPECT_EQ(base_name("a/b/c"), "c");
    EXPECT_EQ(base_name("a/b//"), "b");
    EXPECT_EQ(base_name("/"), "");
    EXPECT_EQ(base_name("///"), "");
    EXPECT_EQ(base_name(""), "");
    EXPECT_EQ(base_name("name"), "name");
}

TEST(Text, LeadingIntegersSaturate) {
    EXPECT_EQ(leading_int(" 42abc"), 42);
    EXPECT_EQ(leading_int("-7"), -7);
    EXPECT_EQ(leading_int("+5"), 5);
    EXPECT_EQ(leading_int("five"), 0);
    // Overflow saturates instead of wrapping, and INT_MIN itself still parses exactly.
    EXPECT_EQ(leading_int("99999999999999"), 2147483647);
    EXPECT_EQ(leading_int("-99999999999999"), -2147483647 - 1);
    EXPECT_EQ(leading_int("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(leading_int64("123456789012"), 123456789012LL);
}

}  // namespace
}  // namespace veyla
