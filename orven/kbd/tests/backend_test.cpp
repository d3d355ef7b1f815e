/*
 * Tests the backend-facing helpers. They cover which list row counts as active under fcitx5 or
 * XKB, the mapping from rows to XKB groups, the bounds of layout activation, the setxkbmap
 * argument list, the fixed environment texts, the status line and pasting into the search text.
 * app_with builds a kbd_app holding only a backend choice and a layout list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orven/kbd/app/input.h"
#include "orven/kbd/app/status_line.h"
#include "orven/kbd/core/apply.h"
#include "orven/kbd/core/backend_state.h"
#include "orven/kbd/core/catalogue.h"
#include "orven/kbd/tests/temp_home.h"

namespace kbd {
namespace {

kbd_app app_with(std::vector<std::string> layouts, kbd_backend_choice backend = kbd_backend_choice::BACKEND_AUTO) {
    kbd_app app;
    app.config.backend = backend;
    app.config.layouts = std::move(layouts);
    return app;
}

// With fcitx5 installed and running and the backend not forced to XKB, the active row is the one
// whose fcitx5 item name equals current_im.
TEST(ActiveIndex, Fcitx5ModeMatchesInputMethod) {
    kbd_app app = app_with({"us", "de(nodeadkeys)"});
    app.fcitx5_installed = true;
    app.fcitx5_running = true;
    app.current_im = "keyboard-de-nodeadkeys";
    EXPECT_EQ(active_index_for(app), 1);

    app.current_im = "mozc";  // no match: the first row, not the XKB group
    app.xkb_group = 1;
    EXPECT_EQ(active_index_for(app), 0);

    app.config.backend = kbd_backend_choice::BACKEND_XKB;  // configured for XKB: the group decides
    EXPECT_EQ(active_index_for(app), 1);
}

// With no fcitx5, xkb_group counts XKB rows only: group 1 of "us" and "de" is row 2. Group 3 is
// out of range and falls back to row 0, and an empty list gives -1.
TEST(ActiveIndex, XkbModeCountsXkbLayoutsOnly) {
    kbd_app app = app_with({"us", "fcitx5:mozc", "de"});
    app.xkb_group = 1;
    EXPECT_EQ(active_index_for(app), 2);
    app.xkb_group = 3;
    EXPECT_EQ(active_index_for(app), 0);
    app.config.layouts.clear();
    EXPECT_EQ(active_index_for(app), -1);
}

// Input-method rows have no group (-1), XKB rows are numbered in order past them, and indexes
// outside the list give -1.
TEST(ActiveIndex, GroupsOfLayouts) {
    const kbd_config config{kbd_backend_choice::BACKEND_XKB, {"fcitx5:mozc", "us", "fcitx5:anthy", "de", "fr"}};
    const int expected[] = {-1, 0, -1, 1, 2};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(xkb_group_of(config, i), expected[i]) << i;
    EXPECT_EQ(xkb_group_of(config, 5), -1);
    EXPECT_EQ(xkb_group_of(config, -1), -1);
}

// PATH points at an empty directory so no fcitx5 program is found and activation goes through XKB.
// Row 4, the fifth XKB layout, is refused like indexes outside the list.
TEST(ActivateLayout, OutsideListOrFifthGroupFails) {
    temp_home home;
    ::setenv("PATH", home.root().c_str(), 1);  // no fcitx5 anywhere
    kbd_app app = app_with({"us", "de", "fr", "ru", "ua"}, kbd_backend_choice::BACKEND_XKB);
    EXPECT_FALSE(activate_layout_at(app, 5));
    EXPECT_FALSE(activate_layout_at(app, -1));
    EXPECT_FALSE(activate_layout_at(app, 4)) << "XKB has four groups";
}

TEST(Setxkbmap, Words) {
    struct row {
        std::vector<std::string> layouts;
        bool fcitx5;
        std::string options;
        words expected;
    };
    // The rows show several rules. Only XKB layouts reach setxkbmap, at most four, with variants
    // in step and empty where none is given. A list with no XKB layout sends "us". With fcitx5
    // only the first XKB layout is sent. The empty "-option" clears old options first, and given
    // options are appended. With several layouts and no options, the group toggle is added
    // instead.
    const std::vector<row> rows = {
        {{"us", "fcitx5:mozc", "de(nodeadkeys)", "fr", "ru", "ua"},
         false,
         "",
         {"setxkbmap", "-layout", "us,de,fr,ru", "-variant", ",nodeadkeys,,", "-option", "", "-option",
          "grp:ctrl_space_toggle"}},
        {{"de"}, false, "ctrl:nocaps", {"setxkbmap", "-layout", "de", "-variant", "", "-option", "", "-option",
                                         "ctrl:nocaps"}},
        {{"fcitx5:mozc"}, false, "", {"setxkbmap", "-layout", "us", "-variant", "", "-option", ""}},
        {{"us(intl)", "fcitx5:mozc", "de"}, true, "compose:ralt",
         {"setxkbmap", "-layout", "us", "-variant", "intl", "-option", "", "-option", "compose:ralt"}},
    };
    for (const row& r : rows) {
        const kbd_config config{kbd_backend_choice::BACKEND_AUTO, r.layouts};
        EXPECT_EQ(setxkbmap_words(config, r.fcitx5, r.options), r.expected) << r.layouts.front();
    }
}

// The lengths pin both texts, but only the XKB text is spelled out.
TEST(KbdEnv, FixedTexts) {
    EXPECT_EQ(kbd_env_text(true).size(), 173u);
    EXPECT_EQ(kbd_env_text(false).size(), 120u);
    EXPECT_EQ(kbd_env_text(false),
              "# Managed by orven-kbd\nexport ORVEN_KBD_BACKEND=\"xkb\"\n"
              "unset GTK_IM_MODULE QT_IM_MODULE XMODIFIERS SDL_IM_MODULE || true\n");
}

// Configured auto with fcitx5 installed but not running still reports backend=fcitx5. An
// active_index of -1 reports the first layout.
TEST(StatusLine, Fields) {
    temp_home home;  // a catalogue of the presets alone
    kbd_app app = app_with({"us", "de"});
    build_layout_catalogue(app);
    app.fcitx5_installed = true;
    app.active_index = -1;
    EXPECT_EQ(status_line(app),
              "backend=fcitx5 configured=auto fcitx5_installed=1 fcitx5_running=0 active=us code=us "
              "layouts=us,de\n");
    app.config.backend = kbd_backend_choice::BACKEND_XKB;
    app.active_index = 1;
    EXPECT_EQ(status_line(app),
              "backend=xkb configured=xkb fcitx5_installed=1 fcitx5_running=0 active=de code=de layouts=us,de\n");
}

// append_pasted drops control bytes and caps the search at 63 bytes. It adds a multi-byte
// character only if it fits whole: 61 bytes plus the two of "Ö" reach 63, so "!" is dropped. At 62
// the "Ö" would make 64, and the "z" after it is not added either.
TEST(Paste, DropsControlBytesAndKeepsWholeCharacters) {
    std::string search = "ab";
    append_pasted(search, "c\td\ne");
    EXPECT_EQ(search, "abcde");

    search = std::string(61, 'x');
    append_pasted(search, "Ö!");  // two bytes fit, then nothing
    EXPECT_EQ(search, std::string(61, 'x') + "Ö");
    append_pasted(search, "z");
    EXPECT_EQ(search.size(), 63u);
    append_pasted(search, "z");
    EXPECT_EQ(search.size(), 63u);

    search = std::string(62, 'x');
    append_pasted(search, "Öz");  // the character would not fit whole
    EXPECT_EQ(search, std::string(62, 'x'));
}

}  // namespace
}  // namespace kbd
