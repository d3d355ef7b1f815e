// UTF-8 units on well-formed and malformed bytes, and the encoder.
#include <gtest/gtest.h>

#include "vesk/core/error.h"
#include "vesk/core/utf8.h"

namespace vesk {
namespace {

// Each call returns one unit and moves pos past it. The loop relies on pos advancing at least one
// byte per call.
std::vector<uint32_t> units(std::string_view s) {
    std::vector<uint32_t> out;
    size_t pos = 0;
    while (pos < s.size()) out.push_back(decode_utf8_at(s, pos));
    return out;
}

// Any malformed sequence yields each of its bytes as a separate unit with that byte's value. This
// covers overlong forms, surrogates, values above 0x10FFFF, cut sequences and bad continuations,
// e.g. C0 80 gives 0xC0, 0x80. After a rejected lead byte the next byte is decoded afresh, so
// "\xE2\x41" gives 0xE2 then 'A'.
TEST(Utf8, DecodeTable) {
    struct Case {
        std::string bytes;
        std::vector<uint32_t> units;
    } cases[] = {
        {"A", {0x41}},
        {"\xC3\xA9", {0xE9}},
        {"\xC0\x80", {0xC0, 0x80}},                  // overlong
        {"\xED\xA0\x80", {0xED, 0xA0, 0x80}},        // surrogate
        {"\xF4\x90\x80\x80", {0xF4, 0x90, 0x80, 0x80}},  // above 0x10FFFF
        {"\xE2\x82", {0xE2, 0x82}},                  // cut short
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xE0\x9F\xBF", {0xE0, 0x9F, 0xBF}},        // overlong three-byte
        {"\xF0\x8F\xBF\xBF", {0xF0, 0x8F, 0xBF, 0xBF}},  // overlong four-byte
        {"\xC3" "A", {0xC3, 0x41}},                  // not a continuation
        {"\xE2\x41\xAC", {0xE2, 0x41, 0xAC}},
        {"\xF5\x80", {0xF5, 0x80}},
        {"\xFF", {0xFF}},
        {std::string("\0", 1), {0}},
    };
    for (const auto& c : cases) EXPECT_EQ(units(c.bytes), c.units) << c.bytes;
}

// Length counts the same units as decoding, so the cut pair E2 82 counts 2. A lone continuation
// byte is returned as its own value.
TEST(Utf8, LengthAndFirst) {
    EXPECT_EQ(utf8_length(""), 0);
    EXPECT_EQ(utf8_length("h\xC3\xA9llo"), 5);
    EXPECT_EQ(utf8_length("\xE2\x82"), 2);
    EXPECT_EQ(utf8_first_codepoint(""), std::nullopt);
    EXPECT_EQ(utf8_first_codepoint("\x80"), 0x80u);
    EXPECT_EQ(utf8_first_codepoint("\xE2\x82\xAC!"), 0x20ACu);
}

// Indices count units and end is exclusive. A negative index counts from the end, so -3 on five
// units is 2. Both ends clamp to the string, and start at or past end gives an empty result.
TEST(Utf8, Substr) {
    const std::string s = "h\xC3\xA9llo";
    struct Case {
        int64_t start, end;
        std::string out;
    } cases[] = {
        {1, 3, "\xC3\xA9l"}, {-3, 5, "llo"}, {0, 100, s}, {3, 1, ""}, {-100, 1, "h"}, {5, 5, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_substr(s, c.start, c.end), c.out) << c.start << "," << c.end;
    EXPECT_EQ(utf8_substr("", 0, 1), "");
    // The cut bytes E2 and 82 are separate units, so unit 1 starts at byte 0x82.
    EXPECT_EQ(utf8_substr("\xE2\x82x", 1, 3), "\x82x");
}

// Results are unit indices, not byte offsets: "l" sits at byte 3 but unit 2. An empty needle
// matches at 0, and a miss gives -1.
TEST(Utf8, Find) {
    const std::string s = "h\xC3\xA9llo";
    EXPECT_EQ(utf8_find(s, "l"), 2);
    EXPECT_EQ(utf8_find(s, "h"), 0);
    EXPECT_EQ(utf8_find(s, "z"), -1);
    EXPECT_EQ(utf8_find("", ""), 0);
    EXPECT_EQ(utf8_find("ab", ""), 0);
    EXPECT_EQ(utf8_find("ab", "abc"), -1);
    EXPECT_EQ(utf8_find("", "a"), -1);
    // A match inside a multi-byte sequence counts the cut bytes as units.
    EXPECT_EQ(utf8_find("\xE2\x82\xAC", "\x82"), 1);
}

TEST(Utf8, SplitChars) {
    EXPECT_TRUE(utf8_split_chars("").empty());
    // Each element holds the bytes of one unit, so malformed bytes come out singly.
    EXPECT_EQ(utf8_split_chars("a\xC3\xA9\xFF\xE2\x82"),
              (std::vector<std::string>{"a", "\xC3\xA9", "\xFF", "\xE2", "\x82"}));
}

// Surrogates such as 0xD800 encode without complaint. Only values above 0x10FFFF throw, with the
// codepoint in decimal: 0x110000 is 1114112.
TEST(Utf8, Encode) {
    EXPECT_EQ(encode_utf8(0x41), "A");
    EXPECT_EQ(encode_utf8(0), std::string("\0", 1));
    EXPECT_EQ(encode_utf8(0xE9), "\xC3\xA9");
    EXPECT_EQ(encode_utf8(0x20AC), "\xE2\x82\xAC");
    EXPECT_EQ(encode_utf8(0xD800), "\xED\xA0\x80");
    EXPECT_EQ(encode_utf8(0x10FFFF), "\xF4\x8F\xBF\xBF");
    try {
        encode_utf8(0x110000);
        FAIL() << "no error";
    } catch (const VeskError& e) {
        EXPECT_EQ(e.message, "invalid Unicode codepoint: 1114112");
    }
}

}  // namespace
}  // namespace vesk
