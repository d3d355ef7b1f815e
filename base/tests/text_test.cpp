/*
 * Tests for the text helpers and environment readers: trimming, ASCII-only case folding, hex
 * digits, the UTF-8 byte order mark, UTF-8 encoding and cutting at character starts, bounded
 * copies into char buffers, and HOME and flag lookups.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include "base/env.h"
#include "testing/fixtures.h"

namespace {

TEST(Text, Trim) {
    EXPECT_EQ(base::trim("  a b \t\r\n"), "a b");
    EXPECT_EQ(base::trim(" \t "), "");
    EXPECT_EQ(base::trim(""), "");
    // With only a space in the set, the tabs are kept.
    EXPECT_EQ(base::trim("\tx\t", " "), "\tx\t");
    const std::string blank = "   ";
    // An all-blank input yields an empty view at its end, not a default view.
    EXPECT_EQ(base::trim(blank).data(), blank.data() + 3);  // never a null pointer
}

TEST(Text, CaseInsensitiveContains) {
    EXPECT_TRUE(base::contains_icase("Team Meeting", "meet"));
    EXPECT_TRUE(base::contains_icase("abc", ""));
    EXPECT_FALSE(base::contains_icase("ab", "abc"));
    // Ä is two bytes outside ASCII and is not folded, so "Ärger" does not contain "är".
    EXPECT_FALSE(base::contains_icase("Ärger", "är"));  // ASCII folding only
    EXPECT_TRUE(base::equals_icase("HANGU", "hangu"));
}

TEST(Text, HexDigits) {
    EXPECT_EQ(base::hex_digit_value('0'), 0);
    EXPECT_EQ(base::hex_digit_value('f'), 15);
    EXPECT_EQ(base::hex_digit_value('F'), 15);
    EXPECT_EQ(base::hex_digit_value('g'), -1);
}

TEST(Text, WithoutBom) {
    const struct {
        std::string_view text, expected;
    } rows[] = {
        {"\xEF\xBB\xBFLAYOUTS=de", "LAYOUTS=de"},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB", "\xEF\xBB"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},  // only one mark is a mark
        {"a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(base::without_bom(r.text), r.expected) << r.text;
}

TEST(Text, Utf8EncodeAndCut) {
    std::string s;
    // One code point each of 1, 2, 3 and 4 bytes, 10 bytes in all; 0x110000 is refused and appends
    // nothing, so the size stays 10.
    for (uint32_t cp : {0x41u, 0xE9u, 0x20ACu, 0x1F600u}) EXPECT_TRUE(base::utf8_append(s, cp));
    EXPECT_EQ(s, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_FALSE(base::utf8_append(s, 0x110000));
    EXPECT_EQ(s.size(), 10u);

    EXPECT_EQ(base::utf8_cut(s, 10), s);
    // Cut at 9: A, é and € take 6 bytes and the emoji needs 4 more, so 6 remain. Cut at 2: byte 2
    // continues é, so the cut steps back to 1, leaving "A".
    EXPECT_EQ(base::utf8_cut(s, 9), "A\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(base::utf8_cut(s, 2), "A");
    EXPECT_EQ(base::utf8_cut(s, 0), "");
}

TEST(Text, CopyBounded) {
    char buf[4];
    EXPECT_TRUE(base::copy_bounded(buf, sizeof buf, "abc"));
    EXPECT_STREQ(buf, "abc");
    // Size 4 leaves 3 bytes: "a\xC3\xA9" fits whole and z is dropped; in "ab€" byte 3 continues €,
    // so only "ab" is copied. Both return false since something was cut.
    EXPECT_FALSE(base::copy_bounded(buf, sizeof buf, "a\xC3\xA9z"));
    EXPECT_STREQ(buf, "a\xC3\xA9");
    EXPECT_FALSE(base::copy_bounded(buf, sizeof buf, "ab\xE2\x82\xAC"));
    EXPECT_STREQ(buf, "ab");
    // Size 0 leaves no room even for the terminating NUL.
    EXPECT_FALSE(base::copy_bounded(buf, 0, "x"));
}

// A buffer trimmed in place, and the array form that takes its size.
TEST(Text, CopyBoundedWithinItself) {
    char buf[16] = "  a b \t";
    // The source view lies inside the destination, so the copy must work on overlapping bytes;
    // this form takes the size from the array.
    EXPECT_TRUE(base::copy_bounded(buf, base::trim(buf)));
    EXPECT_STREQ(buf, "a b");
    char small[4];
    EXPECT_FALSE(base::copy_bounded(small, "abcdef"));
    EXPECT_STREQ(small, "abc");
}

TEST(Env, HomeAndNonEmpty) {
    {
        testing_support::ScopedEnv home("HOME", std::string("/some/home"));
        EXPECT_EQ(base::home_dir(), "/some/home");
    }
    {
        testing_support::ScopedEnv home("HOME", std::string(""));
        // With HOME empty, home_dir still returns a non-empty path, while env_nonempty treats the
        // empty value as absent.
        EXPECT_FALSE(base::home_dir().empty());
        EXPECT_EQ(base::env_nonempty("HOME"), nullptr);
    }
    {
        testing_support::ScopedEnv flag("SUITE_BASE_TEST_FLAG", std::string("1"));
        EXPECT_TRUE(base::env_is("SUITE_BASE_TEST_FLAG", "1"));
        EXPECT_FALSE(base::env_is("SUITE_BASE_TEST_FLAG", "0"));
    }
    testing_support::ScopedEnv unset("SUITE_BASE_TEST_UNSET", std::nullopt);
    EXPECT_FALSE(base::env_is("SUITE_BASE_TEST_UNSET", "1"));
    EXPECT_EQ(base::env_nonempty("SUITE_BASE_TEST_UNSET"), nullptr);
}

}  // namespace
