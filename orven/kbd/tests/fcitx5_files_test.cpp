/*
 * Tests three text rewriters: fcitx5's config, whose hotkey sections are forced to Control+space
 * enumeration; the fcitx5 profile built from a layout list; and the xcb config key that allows
 * overriding the system XKB settings.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "orven/kbd/files/fcitx5_files.h"

namespace kbd {
namespace {

// A missing or empty config yields this text, and it is appended unchanged when both hotkey
// sections are absent.
const std::string default_config =
    "\n[Hotkey]\nEnumerateWithTriggerKeys=True\n\n[Hotkey/TriggerKeys]\n0=Control+space\n";

TEST(Fcitx5Config, MissingOrEmptyGivesDefault) {
    EXPECT_EQ(rewrite_fcitx5_config(std::nullopt), default_config);
    EXPECT_EQ(rewrite_fcitx5_config(std::string()), default_config);
}

// In [Hotkey], every EnumerateWithTriggerKeys line, padded or not, collapses into one "=True" line
// placed right after the header, and other keys stay. The body of [Hotkey/TriggerKeys] is replaced
// whole, comments and blank lines included. Other sections pass through untouched.
TEST(Fcitx5Config, HotkeySectionsRewrittenOthersKept) {
    const std::string old =
        "[Behavior]\nActiveByDefault=False\n"
        "[Hotkey]\nEnumerateWithTriggerKeys=False\nAltTriggerKeys=\n  EnumerateWithTriggerKeys = False\n"
        "[Hotkey/TriggerKeys]\n0=Super+space\n# old\n\n1=Zenkaku_Hankaku\n"
        "[Hotkey/ActivateKeys]\n0=Hangul_Hanja\n";
    const std::string expected =
        "[Behavior]\nActiveByDefault=False\n"
        "[Hotkey]\nEnumerateWithTriggerKeys=True\nAltTriggerKeys=\n"
        "[Hotkey/TriggerKeys]\n0=Control+space\n"
        "[Hotkey/ActivateKeys]\n0=Hangul_Hanja\n";
    EXPECT_EQ(rewrite_fcitx5_config(old), expected);
    // A second rewrite changes nothing.
    EXPECT_EQ(rewrite_fcitx5_config(expected), expected);
    // A byte-order mark before the first header hides no section.
    EXPECT_EQ(rewrite_fcitx5_config("\xEF\xBB\xBF" + old), expected);
}

// Only what is missing is added: an existing [Hotkey] gets the key after its header, and the
// TriggerKeys section is appended after a blank line.
TEST(Fcitx5Config, MissingSectionsAppended) {
    EXPECT_EQ(rewrite_fcitx5_config(std::string("[Behavior]\nX=1\n")), "[Behavior]\nX=1\n" + default_config);
    EXPECT_EQ(rewrite_fcitx5_config(std::string("[Hotkey]\nA=1\n")),
              "[Hotkey]\nEnumerateWithTriggerKeys=True\nA=1\n\n[Hotkey/TriggerKeys]\n0=Control+space\n");
}

TEST(Fcitx5Config, LongLineIsJudgedWhole) {
    // A long value whose tail looks like a section header stays one line.
    const std::string long_line = "Note=" + std::string(506, 'x') + "[Hotkey/TriggerKeys]\n";
    const std::string old = "[Behavior]\n" + long_line + "Y=2\n";
    EXPECT_EQ(rewrite_fcitx5_config(old), old + default_config);
}

// The profile has a single group, "Default". Its Default Layout is the first XKB layout as
// "<short>-<variant>", or "us" when there is none, and DefaultIM is the first row's item name.
// Each distinct item name gets one Items entry with an empty Layout, and keyboard_items counts the
// XKB items.
TEST(Fcitx5Profile, Items) {
    kbd_config config;
    config.layouts = {"us(intl)", "fcitx5:mozc"};
    fcitx5_profile profile = make_fcitx5_profile(config);
    EXPECT_EQ(profile.text,
              "[Groups/0]\nName=Default\nDefault Layout=us-intl\nDefaultIM=keyboard-us-intl\n\n"
              "[Groups/0/Items/0]\nName=keyboard-us-intl\nLayout=\n\n"
              "[Groups/0/Items/1]\nName=mozc\nLayout=\n\n"
              "[GroupOrder]\n0=Default\n");
    EXPECT_EQ(profile.keyboard_items, 1);

    config.layouts = {"fcitx5:mozc"};
    profile = make_fcitx5_profile(config);
    EXPECT_EQ(profile.text,
              "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=mozc\n\n"
              "[Groups/0/Items/0]\nName=mozc\nLayout=\n\n"
              "[GroupOrder]\n0=Default\n");

    // "a/de" and "b/de" both become "keyboard-de", so only three items (0 to 2) are written and
    // two of them are keyboard items.
    config.layouts = {"fcitx5:mozc", "a/de", "b/de", "fr"};  // two layouts, one item name
    profile = make_fcitx5_profile(config);
    EXPECT_EQ(profile.keyboard_items, 2);
    EXPECT_NE(profile.text.find("Default Layout=de\nDefaultIM=mozc\n"), std::string::npos);
    EXPECT_EQ(profile.text.find("Items/3"), std::string::npos);

    config.layouts.clear();
    profile = make_fcitx5_profile(config);
    EXPECT_NE(profile.text.find("DefaultIM=keyboard-us\n"), std::string::npos);
}

TEST(XcbConf, Rewrites) {
    struct row {
        std::optional<std::string> old;
        bool allow;
        std::string expected;
    };
    const std::string key_true = "Allow Overriding System XKB Settings=True\n";
    const std::string key_false = "Allow Overriding System XKB Settings=False\n";
    // The rows show that the [XCB] header and every existing copy of the key, padded or not, are
    // dropped. The key goes first, followed by the other lines, and a final newline is supplied. A
    // key name with extra characters ("SettingsX") is kept as another line.
    const row rows[] = {
        {std::nullopt, true, key_true},
        {std::string(), false, key_false},
        {std::string("[XCB]\nAllow Overriding System XKB Settings=True\nOther=1\n"
                     "Allow Overriding System XKB Settings = False\n"),
         false, key_false + "Other=1\n"},
        {std::string("Other=1\n[XCB]\n"), true, key_true + "Other=1\n"},
        {std::string("A=1\nAllow Overriding System XKB Settings=True"), false, "A=1\n" + key_false},
        {std::string("Allow Overriding System XKB SettingsX=1\n"), true,
         key_true + "Allow Overriding System XKB SettingsX=1\n"},
        {std::string("\xEF\xBB\xBF[XCB]\nOther=1\n"), true, key_true + "Other=1\n"},
    };
    for (const row& r : rows) EXPECT_EQ(rewrite_xcb_conf(r.old, r.allow), r.expected) << r.old.value_or("<none>");
}

}  // namespace
}  // namespace kbd
