/*
 * Pins how orven_kbd_rules_field reads the NUL-separated _XKB_RULES_NAMES data and which XKB
 * options kept_xkb_options lets through.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "orven/kbd/core/rules_names.h"

namespace kbd {
namespace {

using namespace std::string_literals;

TEST(RulesNames, Fields) {
    const std::string data = "evdev\0pc105\0us,de\0,nodeadkeys\0ctrl:nocaps"s;
    // Fields are counted from zero, so field 1 is the model that follows the rules name.
    EXPECT_EQ(orven_kbd_rules_field(data, 1).value_or("?"), "pc105");
    EXPECT_EQ(orven_kbd_rules_field(data, 2).value_or("?"), "us,de");
    EXPECT_EQ(orven_kbd_rules_field(data, 3).value_or("?"), ",nodeadkeys");
    EXPECT_EQ(orven_kbd_rules_field(data, 4).value_or("?"), "ctrl:nocaps");
    EXPECT_FALSE(orven_kbd_rules_field(data, 5));
    EXPECT_FALSE(orven_kbd_rules_field("", 1));

    // The server usually ends every field with a NUL.
    const std::string terminated = "evdev\0pc105\0us\0\0\0"s;
    EXPECT_EQ(orven_kbd_rules_field(terminated, 2).value_or("?"), "us");
    // Trailing NULs give empty fields, which are present and distinct from a missing field.
    EXPECT_EQ(orven_kbd_rules_field(terminated, 3).value_or("?"), "");
    EXPECT_EQ(orven_kbd_rules_field(terminated, 4).value_or("?"), "");
    EXPECT_FALSE(orven_kbd_rules_field(terminated, 5));
    // The n-th NUL is the last byte: the field does not begin.
    EXPECT_FALSE(orven_kbd_rules_field("evdev\0pc105\0us\0"s, 3));
    EXPECT_FALSE(orven_kbd_rules_field("evdev\0pc105"s, 2));
}

TEST(RulesNames, KeptOptions) {
    struct row {
        std::string options;
        std::string kept;
    };
    const row rows[] = {
        {"grp:alt_shift_toggle,ctrl:nocaps,ctrl:nocaps,compose:ralt", "ctrl:nocaps,compose:ralt"},
        {"", ""},
        {" ctrl:nocaps , ,a..b,bad;opt,x y", "ctrl:nocaps"},
        {std::string(64, 'a') + ",b", "b"},
        {std::string(63, 'a') + ",b", std::string(63, 'a') + ",b"},
    };
    for (const row& r : rows) EXPECT_EQ(kept_xkb_options(r.options), r.kept) << r.options;

    // The joined text stays within 255 characters; what would not fit is left out.
    std::string many;
    // Ten 30-character options are followed by "z". Eight fit in 8 × 31 − 1 = 247 characters, and
    // a ninth would reach 278, so the ninth and tenth are skipped. "z" still fits, giving 249.
    for (int i = 0; i < 10; ++i) many += std::string(30, static_cast<char>('a' + i)) + ",";
    many += "z";
    const std::string kept = kept_xkb_options(many);
    EXPECT_EQ(kept.size(), 8u * 31 - 1 + 2);
    EXPECT_EQ(kept.substr(kept.size() - 2), ",z");
}

}  // namespace
}  // namespace kbd
