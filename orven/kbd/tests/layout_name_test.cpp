/*
 * Checks the layout-name rules of orven_kbd_layout_valid, how split_layout and fcitx5_item_name
 * take a name apart, the short codes code_from_source makes, and the limits of orven_kbd_cfg_add.
 * Each table row is one input with its expected result, and the input is streamed into the failure
 * message so a failing row names itself.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "orven/kbd/core/keyboard_config.h"
#include "orven/kbd/core/layout_name.h"

namespace kbd {
namespace {

TEST(LayoutName, ValidForms) {
    for (const char* layout : {"us", "us(intl)", "de(nodeadkeys)", "fcitx5:mozc", "fcitx5:keyboard-us", "custom/path",
                             "ch(fr)", "fcitx5:a.b_c-d"}) {
        EXPECT_TRUE(orven_kbd_layout_valid(layout)) << layout;
    }
}

// Each invalid long name sits one past a limit whose last allowed length is checked below: a
// 48-character name, a 32-character variant and a 48-character input-method name fail, while 47,
// 31 and 47 pass.
TEST(LayoutName, InvalidForms) {
    const std::string long_layout(48, 'a');
    const std::string long_variant = "us(" + std::string(32, 'v') + ")";
    const std::string long_name = std::string(40, 'a') + "(" + std::string(22, 'b') + ")";
    const std::string long_im = "fcitx5:" + std::string(48, 'm');
    // The combined name is 40 + 1 + 22 + 1 = 64 characters; the assertion keeps that row at this
    // length if its parts are edited.
    ASSERT_EQ(long_name.size(), 64u);
    for (const std::string& layout :
         {std::string(), std::string("us()"), std::string("us(intl"), std::string("us)intl("),
          std::string("us(a(b))"), std::string("us(intl)x"), std::string("/us"), std::string("us/"),
          std::string("u.s"), std::string("fcitx5:"), long_layout, long_variant, long_name, long_im,
          std::string("fcitx5:a..b"), std::string("a..b"), std::string("us(in..tl)"), std::string("us)"),
          std::string("us (intl)"), std::string("fcitx5:mo zc")}) {
        EXPECT_FALSE(orven_kbd_layout_valid(layout)) << layout;
    }
    EXPECT_TRUE(orven_kbd_layout_valid(std::string(47, 'a')));
    EXPECT_TRUE(orven_kbd_layout_valid("us(" + std::string(31, 'v') + ")"));
    EXPECT_TRUE(orven_kbd_layout_valid("fcitx5:" + std::string(47, 'm')));
}

TEST(LayoutName, DerivedParts) {
    struct row {
        const char* layout;
        const char* base;
        const char* variant;
        const char* short_name;
        const char* item;
    };
    // The item name is "keyboard-" plus the short name, then a dash and the variant if there is
    // one; "fcitx5:" names pass through bare, and a path keeps only its last segment as the short
    // name.
    const row rows[] = {
        {"us", "us", "", "us", "keyboard-us"},
        {"us(intl)", "us", "intl", "us", "keyboard-us-intl"},
        {"custom/path(v1)", "custom/path", "v1", "path", "keyboard-path-v1"},
        {"fcitx5:mozc", "mozc", "", "mozc", "mozc"},
    };
    for (const row& r : rows) {
        const layout_parts parts = split_layout(r.layout);
        EXPECT_EQ(parts.base, r.base) << r.layout;
        EXPECT_EQ(parts.variant, r.variant) << r.layout;
        EXPECT_EQ(parts.short_name, r.short_name) << r.layout;
        EXPECT_EQ(fcitx5_item_name(r.layout), r.item) << r.layout;
    }
}

TEST(LayoutName, Codes) {
    struct row {
        const char* source;
        const char* code;
    };
    // Codes are lowercase, lose underscores, keep the last path segment and at most five letters
    // ("pinyin" gives "pinyi"); a source left with no letters falls back to "us".
    const row rows[] = {
        {"us(intl)", "us"}, {"ch(fr)", "ch"},     {"latam", "latam"}, {"zh_CN", "zhcn"},
        {"fcitx5:pinyin", "pinyi"}, {"a/b/De", "de"}, {"path/", "path"}, {"__", "us"}, {"", "us"},
    };
    for (const row& r : rows) EXPECT_EQ(code_from_source(r.source), r.code) << r.source;
}

// A config holds at most eight layouts. A duplicate, an invalid name or a ninth layout is refused
// without changing the count, and the first layout added stays at the front.
TEST(KbdConfig, AddRefusesDuplicatesInvalidAndNinth) {
    kbd_config config;
    EXPECT_TRUE(orven_kbd_cfg_add(config, "de"));
    EXPECT_FALSE(orven_kbd_cfg_add(config, "de"));
    EXPECT_FALSE(orven_kbd_cfg_add(config, "u.s"));
    for (const char* layout : {"us", "fr", "ru", "ua", "pl", "it", "cz"}) EXPECT_TRUE(orven_kbd_cfg_add(config, layout));
    EXPECT_EQ(config.count(), 8);
    EXPECT_FALSE(orven_kbd_cfg_add(config, "sk"));
    EXPECT_EQ(config.count(), 8);
    EXPECT_EQ(config.layouts.front(), "de");
}

}  // namespace
}  // namespace kbd
