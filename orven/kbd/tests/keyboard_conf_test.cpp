/*
 * Tests keyboard.conf: parsing onto the default config, seeding from X rules names, saving through
 * replace_file, and forming the path from XDG_CONFIG_HOME or HOME.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orven/kbd/core/keyboard_config.h"
#include "orven/kbd/core/text_util.h"
#include "orven/kbd/files/keyboard_conf.h"
#include "orven/kbd/tests/temp_home.h"

namespace kbd {
namespace {

// Applies the text to a defaulted config (backend auto, layouts "us"), as parse_keyboard_conf
// requires.
kbd_config parsed(const std::string& text) {
    kbd_config config;
    orven_kbd_cfg_init_default(config);
    parse_keyboard_conf(text, config);
    return config;
}

TEST(KeyboardConf, ReadingTable) {
    struct row {
        const char* text;
        kbd_backend_choice backend;
        std::vector<std::string> expected;
    };
    // The rows show the parsing rules. Keys are matched case-sensitively, and so are backend names
    // ("XKB" is ignored). One pair of matching quotes, single or double, is stripped, and items
    // are trimmed. Empty, invalid and duplicate items are dropped, and so are items past eight. A
    // LAYOUTS value with nothing valid keeps the default, and a later line replaces an earlier
    // one. CRLF endings are accepted and one leading byte-order mark is skipped.
    const std::vector<row> rows = {
        {"LAYOUTS = \" us, de(nodeadkeys) ,fcitx5:mozc\"\n", kbd_backend_choice::BACKEND_AUTO,
         {"us", "de(nodeadkeys)", "fcitx5:mozc"}},
        {"LAYOUTS=\n", kbd_backend_choice::BACKEND_AUTO, {"us"}},
        {"LAYOUTS=xx..yy,,us\n", kbd_backend_choice::BACKEND_AUTO, {"us"}},
        {"BACKEND=XKB\nLAYOUTS=de\n", kbd_backend_choice::BACKEND_AUTO, {"de"}},
        {"BACKEND=xkb\n", kbd_backend_choice::BACKEND_XKB, {"us"}},
        {"BACKEND='fcitx5'\r\n", kbd_backend_choice::BACKEND_FCITX5, {"us"}},
        {"#LAYOUTS=de\nLAYOUTS\n", kbd_backend_choice::BACKEND_AUTO, {"us"}},
        {"LAYOUTS=de\nLAYOUTS=fr,ru\n", kbd_backend_choice::BACKEND_AUTO, {"fr", "ru"}},
        {"  # comment\n\n OTHER=1\nLAYOUTS=a,b,c,d,e,f,g,h,i\n", kbd_backend_choice::BACKEND_AUTO,
         {"a", "b", "c", "d", "e", "f", "g", "h"}},
        {"LAYOUTS=\"de\n", kbd_backend_choice::BACKEND_AUTO, {"us"}},  // unmatched quote: '"de' is no layout
        {"layouts=de\n", kbd_backend_choice::BACKEND_AUTO, {"us"}},
        {"LAYOUTS=de,de,fr", kbd_backend_choice::BACKEND_AUTO, {"de", "fr"}},
        {"\xEF\xBB\xBFLAYOUTS=de,fr\nBACKEND=xkb\n", kbd_backend_choice::BACKEND_XKB, {"de", "fr"}},
        {"\xEF\xBB\xBF\xEF\xBB\xBFLAYOUTS=de\n", kbd_backend_choice::BACKEND_AUTO, {"us"}},  // one mark only
    };
    for (const row& r : rows) {
        const kbd_config config = parsed(r.text);
        EXPECT_EQ(config.backend, r.backend) << r.text;
        EXPECT_EQ(config.layouts, r.expected) << r.text;
    }
}

TEST(KeyboardConf, LongLineIsOneLine) {
    // The tail of a long comment must not be taken for a setting.
    const std::string text = "# " + std::string(1021, 'x') + "LAYOUTS=de\nBACKEND=xkb\n";
    const kbd_config config = parsed(text);
    EXPECT_EQ(config.layouts, std::vector<std::string>{"us"});
    EXPECT_EQ(config.backend, kbd_backend_choice::BACKEND_XKB);
}

TEST(KeyboardConf, SeedFromRules) {
    struct row {
        const char* layouts;
        const char* variants;
        std::vector<std::string> expected;
    };
    // Layouts and variants pair by position, and missing variants count as none. Blank layout
    // entries are skipped. When no valid layout results, as with "" or "u.s", the config stays as
    // it was.
    const std::vector<row> rows = {
        {"us,de", ",nodeadkeys", {"us", "de(nodeadkeys)"}},
        {"us,de", "", {"us", "de"}},
        {"", "", {"us"}},
        {" us , ,fr", "intl", {"us(intl)", "fr"}},
        {"u.s", "", {"us"}},
    };
    for (const row& r : rows) {
        kbd_config config;
        orven_kbd_cfg_init_default(config);
        config.backend = kbd_backend_choice::BACKEND_XKB;
        seed_from_rules(config, r.layouts, r.variants);
        EXPECT_EQ(config.layouts, r.expected) << r.layouts;
        EXPECT_EQ(config.backend, kbd_backend_choice::BACKEND_XKB);
    }
}

TEST(KeyboardConf, SaveWritesExactText) {
    temp_home home;
    kbd_config config;
    config.backend = kbd_backend_choice::BACKEND_XKB;
    config.layouts = {"us", "de"};
    ASSERT_TRUE(save_keyboard_config(config));
    const std::string path = home.config() + "/orven/keyboard.conf";
    // The file holds the header, the backend by name and the layouts joined by commas. The
    // leftovers check confirms that no temporary file remains.
    EXPECT_EQ(read_file(path).value_or(""), "# Managed by orven-kbd\nBACKEND=xkb\nLAYOUTS=us,de\n");
    EXPECT_EQ(home.leftovers(home.config() + "/orven"), std::vector<std::string>{"keyboard.conf"});

    config.backend = kbd_backend_choice::BACKEND_AUTO;
    config.layouts = {"fcitx5:mozc"};
    ASSERT_TRUE(save_keyboard_config(config));
    EXPECT_EQ(read_file(path).value_or(""), "# Managed by orven-kbd\nBACKEND=auto\nLAYOUTS=fcitx5:mozc\n");
}

TEST(KeyboardConf, SaveIntoUncreatableDirectoryFails) {
    temp_home home;
    // A file where the directory should be.
    std::ofstream(home.config() + "/orven") << "not a directory";
    kbd_config config;
    orven_kbd_cfg_init_default(config);
    EXPECT_FALSE(save_keyboard_config(config));
    // make_parent_dirs fails on the file standing where the directory should be, so nothing else
    // is created.
    EXPECT_EQ(home.leftovers(home.config()), std::vector<std::string>{"orven"});
}

TEST(KeyboardConf, SaveNeverWritesThroughAPlantedTempLink) {
    temp_home home;
    const std::string dir = home.config() + "/orven";
    std::filesystem::create_directories(dir);
    const std::string victim = home.root() + "/victim";
    std::ofstream(victim) << "keep";
    // The planted link is never opened, because the temporary name adds a pid and a random suffix
    // and O_NOFOLLOW with O_EXCL guards the open. The rename replaces only keyboard.conf.
    ASSERT_EQ(::symlink(victim.c_str(), (dir + "/keyboard.conf.tmp").c_str()), 0);
    kbd_config config;
    orven_kbd_cfg_init_default(config);
    ASSERT_TRUE(save_keyboard_config(config));
    EXPECT_EQ(read_file(victim).value_or(""), "keep");
    EXPECT_EQ(read_file(dir + "/keyboard.conf").value_or(""), "# Managed by orven-kbd\nBACKEND=auto\nLAYOUTS=us\n");
}

TEST(KeyboardConf, SaveOfEmptyListFails) {
    temp_home home;
    kbd_config config;
    // A default-constructed config has no layouts, which the kbd_config rule forbids, and saving
    // it fails.
    EXPECT_FALSE(save_keyboard_config(config));
}

TEST(KeyboardConf, PathFollowsXdgThenHome) {
    temp_home home;
    ::setenv("XDG_CONFIG_HOME", (home.root() + "/xdg").c_str(), 1);
    // A non-empty XDG_CONFIG_HOME is used, an empty one falls back to HOME plus "/.config", and a
    // 600-character value yields an empty path.
    EXPECT_EQ(keyboard_conf_path(), home.root() + "/xdg/orven/keyboard.conf");
    ::setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(keyboard_conf_path(), home.root() + "/.config/orven/keyboard.conf");
    ::setenv("XDG_CONFIG_HOME", std::string(600, 'x').c_str(), 1);
    EXPECT_EQ(keyboard_conf_path(), "");
}

}  // namespace
}  // namespace kbd
