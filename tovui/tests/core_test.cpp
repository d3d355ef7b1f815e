/*
 * Table tests for the core helpers: trimming and encoding UTF-8, topmost-first hit testing,
 * packing colours to argb, and the text a key press produces.
 */
#include "tovui/core/hit_list.h"
#include "tovui/core/utf8.h"
#include "base/text.h"
#include "tovui/tovui.h"
#include "tovui/x11/keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Utf8PopChar, Table) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"abc", "ab"},
        {"a", ""},
        {"a\xc3\xa4", "a"},              // 2-byte ä
        {"x\xe2\x82\xac", "x"},          // 3-byte €
        {"y\xf0\x9f\x98\x80", "y"},      // 4-byte emoji
        {"\xe2\x82\xac", ""},
    };
    // The copy goes into a 16-byte buffer because popping works in place; the longest input is 5
    // bytes plus its terminator.
    for (const auto& c : cases) {
        char buf[16];
        std::strcpy(buf, c.in);
        tovui_utf8_pop_char(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    // A null string is accepted.
    tovui_utf8_pop_char(nullptr);
}

TEST(Utf8, BoundaryAndEncoding) {
    std::string s = "a\xc3\xa4\xe2\x82\xac";  // a ä €
    // s is 6 bytes (1 + 2 + 3); a limit that falls inside a character backs off to that
    // character's start, so 2 gives 1 and 5 gives 3.
    EXPECT_EQ(base::utf8_prefix_length(s, 10), s.size());
    EXPECT_EQ(base::utf8_prefix_length(s, 3), 3u);
    EXPECT_EQ(base::utf8_prefix_length(s, 2), 1u);
    EXPECT_EQ(base::utf8_prefix_length(s, 5), 3u);
    EXPECT_EQ(tovui::utf8_count(s), 3u);
    std::string e;
    tovui::utf8_append(e, 0x1f600);
    EXPECT_EQ(e, "\xf0\x9f\x98\x80");
    e.clear();
    // A surrogate code point cannot be encoded and appends nothing.
    tovui::utf8_append(e, 0xd800);
    EXPECT_EQ(e, "");
    EXPECT_EQ(tovui::latin1_to_utf8("\xe9t\xe9"), "\xc3\xa9t\xc3\xa9");
}

TEST(HitList, TopmostWins) {
    tovui::HitList hits;
    EXPECT_EQ(hits.test(5, 5), nullptr);
    hits.add({0, 0, 100, 100}, 1, 0);
    hits.add({10, 10, 20, 20}, 2, 7);
    hits.add({15, 15, 5, 5}, 3, 9);
    // These 1x1 rectangles sit at x 200 to 299, clear of the first three, which is why x 299 finds
    // index 99.
    for (int i = 0; i < 100; ++i) hits.add({200 + i, 0, 1, 1}, 4, i);  // grows past any fixed cap
    EXPECT_EQ(hits.test(16, 16)->kind, 3);
    EXPECT_EQ(hits.test(20, 20)->kind, 2);  // x in [15, 20) excludes 20
    // Rectangle {10,10,20,20} covers x and y 10 to 29, so y 29 still hits index 7 while y 30 falls
    // through to the kind 1 background.
    EXPECT_EQ(hits.test(12, 29)->index, 7);
    EXPECT_EQ(hits.test(12, 30)->kind, 1);
    EXPECT_EQ(hits.test(99, 99)->kind, 1);
    EXPECT_EQ(hits.test(100, 50), nullptr);
    EXPECT_EQ(hits.test(-1, 0), nullptr);
    EXPECT_EQ(hits.test(299, 0)->index, 99);
    hits.clear();
    EXPECT_EQ(hits.test(16, 16), nullptr);
    EXPECT_EQ(tovui_hit_test(nullptr, 1, 1), nullptr);
}

TEST(Color, Packing) {
    tovui_color c = tovui_color_rgba(1.0, 0.5, 0.0, 1.0);
    // Each channel is scaled by 255 and rounded, so 0.5 becomes 0x80; the 2.0 and -1.0 below clamp
    // to 0xff and 0.
    EXPECT_EQ(c.argb, 0xffff8000u);
    EXPECT_EQ(tovui_color_rgba(0.2, 0.4, 0.6, 0.5).argb, 0x80336699u);
    EXPECT_EQ(tovui_color_rgba(2.0, -1.0, 0.0, 0.0).argb, 0x00ff0000u);
    tovui_color d = tovui_color_from_argb(0x801e1f24u);
    EXPECT_NEAR(d.r, 0x1e / 255.0, 1e-9);
    EXPECT_NEAR(d.a, 0x80 / 255.0, 1e-9);
    // Converting argb to doubles and back yields the same bytes.
    EXPECT_EQ(tovui_color_rgba(d.r, d.g, d.b, d.a).argb, 0x801e1f24u);
}

TEST(Keys, TextOfKeys) {
    struct Case {
        uint32_t keysym, state;
        const char* bytes;
        const char* want;
    } cases[] = {
        {0x51, 1, "Q", "Q"},
        {0x61, 4, "\x01", ""},                  // Control held: no text
        {0xff09, 0, "\t", ""},                  // Tab
        {0xfe20, 1, "", ""},                    // ISO_Left_Tab
        {0xff0d, 0, "\r", ""},                  // Return
        {0xff08, 0, "\b", ""},
        {0xe9, 0, "\xe9", "\xc3\xa9"},          // é (Latin-1 keysym)
        {0x1000436, 0, "", "\xd0\xb6"},         // ж (Unicode keysym)
        {0x10020ac, 0, "", "\xe2\x82\xac"},
        {0xffb1, 0x10, "1", "1"},               // KP_1 with NumLock
        {0xff8d, 0, "\r", ""},                  // KP_Enter
        {0xffe1, 0, "", ""},                    // Shift alone
        {0x20, 0, " ", " "},
    };
    // Control and navigation keys give no text even when bytes are present, and Unicode keysyms
    // give UTF-8 with no bytes at all.
    for (const auto& c : cases)
        EXPECT_EQ(tovui::key_text(c.keysym, c.state, c.bytes), c.want) << std::hex << c.keysym;
}
