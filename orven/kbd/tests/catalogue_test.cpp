/*
 * Tests the layout catalogue: the 39 presets first, then entries from an XKB rules list, then
 * fcitx5 input methods from system and user directories, capped at catalog_max. It also tests
 * case-insensitive matching, filtering with selection and scroll adjustment, adding the selected
 * entry to the config, and code lookup. Each fixture's temp_home supplies the system root that the
 * written files go under.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orven/kbd/core/catalogue.h"
#include "orven/kbd/tests/temp_home.h"

namespace kbd {
namespace {

// Creates the parent directories first, because an ofstream does not create them.
void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// Collects layouts from index `from` on; passing 39 skips the presets.
std::vector<std::string> layouts_of(const kbd_app& app, size_t from = 0) {
    std::vector<std::string> layouts;
    for (size_t i = from; i < app.catalog.size(); ++i) layouts.push_back(app.catalog[i].layout);
    return layouts;
}

const kbd_catalog_item* find(const kbd_app& app, const std::string& layout) { return catalogue_entry(app, layout); }

class Catalogue : public ::testing::Test {
protected:
    temp_home home;
    std::string sys() const { return home.sysroot(); }
    std::string im_dir() const { return sys() + "/usr/share/fcitx5/inputmethod"; }
};

// The catalogue keeps the order of ORVEN_KBD_PRESETS, and the filter starts out holding every
// entry.
TEST_F(Catalogue, PresetsAloneWithoutSystemFiles) {
    kbd_app app;
    build_layout_catalogue(app);
    ASSERT_EQ(app.catalog.size(), 39u);
    for (size_t i = 0; i < 39; ++i) EXPECT_EQ(app.catalog[i].layout, ORVEN_KBD_PRESETS[i].layout);
    EXPECT_EQ(app.filtered.size(), 39u);
    const kbd_catalog_item* intl = find(app, "us(intl)");
    ASSERT_TRUE(intl);
    EXPECT_EQ(intl->base, "us");
    EXPECT_EQ(intl->variant, "intl");
    EXPECT_EQ(intl->code, "us");
    EXPECT_EQ(find(app, "ch(fr)")->code, "ch");
    EXPECT_EQ(find(app, "latam")->code, "latam");
    EXPECT_EQ(find(app, "jp")->native, "日本語");
}

// Only the "! layout" section is read, not "! layouts" or "! variant". The us, de and custom
// entries do not reappear, "u.s", "yy" and the second "xx" add nothing, and tabs separate fields
// like spaces.
TEST_F(Catalogue, RulesListLayoutSection) {
    write(sys() + "/usr/share/X11/xkb/rules/evdev.lst",
          "! model\n  pc105  Generic 105-key PC\n"
          "! layouts\n  zz   Not a layout\n"
          "! layout\n  us   English (US)\n  de   German\n  custom  A user-defined custom Layout\n"
          "  xx   Test\n  yy\n  u.s  Bad\n  xx   Again\n\tab\t Tabbed  \n"
          "! variant\n  intl  us: English (intl)\n");
    // Only the first readable list is used.
    write(sys() + "/usr/share/X11/xkb/rules/base.lst", "! layout\n  qq  Never read\n");
    kbd_app app;
    build_layout_catalogue(app);
    EXPECT_EQ(layouts_of(app, 39), (std::vector<std::string>{"xx", "ab"}));
    const kbd_catalog_item* xx = find(app, "xx");
    // With no native name given, the native field repeats the description.
    EXPECT_EQ(xx->name, "Test");
    EXPECT_EQ(xx->native, "Test");
    EXPECT_EQ(xx->code, "xx");
    EXPECT_FALSE(xx->fcitx5);
    EXPECT_EQ(find(app, "ab")->name, "Tabbed");
}

// The expected five show the naming rules. The id comes from UniqueName, else Name, else the file
// stem, and keys before any header count. Keyboard entries, the bare ".conf", the ".txt" file and
// other.conf, whose UniqueName sits under [Addon], add nothing.
TEST_F(Catalogue, Fcitx5InputMethods) {
    write(im_dir() + "/mozc.conf", "[InputMethod]\nIcon=mozc\nLangCode=ja\n");
    write(im_dir() + "/named.conf", "Name=Named\n[InputMethod]\nLabel=あ\n");
    write(im_dir() + "/pinyin.conf",
          "[InputMethod]\nName=拼音\nName[en]=Pinyin\nUniqueName=pinyin\nLangCode=zh_CN\nLabel=拼\n");
    write(im_dir() + "/kbd.conf", "[InputMethod]\nUniqueName=kbdish\nAddon=keyboard\n");
    write(im_dir() + "/keyboard-us.conf", "[InputMethod]\nIcon=us\n");
    write(im_dir() + "/other.conf", "[Addon]\nUniqueName=ignored\n[InputMethod]\nName=Other Name\n");
    write(im_dir() + "/.conf", "[InputMethod]\nUniqueName=short\n");
    write(im_dir() + "/notes.txt", "[InputMethod]\nUniqueName=txt\n");
    write(im_dir() + "/anthy-jp.conf", "\xEF\xBB\xBFUniqueName=anthy\n");  // an editor's byte-order mark
    // Later directories add nothing already listed.
    write(sys() + "/usr/local/share/fcitx5/inputmethod/mozc.conf", "[InputMethod]\nName=mozc\n");
    write(home.data() + "/fcitx5/inputmethod/hangul.conf",
          "# Korean\n[InputMethod]\nUniqueName=hangul\nName=Hangul\n");

    kbd_app app;
    build_layout_catalogue(app);
    std::vector<std::string> added = layouts_of(app, 39);
    ASSERT_EQ(added.size(), 5u);
    // Directory order decides list order, and the user's data directory is read after the system
    // ones.
    EXPECT_EQ(added.back(), "fcitx5:hangul") << "the user's directory comes last";
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{"fcitx5:Named", "fcitx5:anthy", "fcitx5:hangul", "fcitx5:mozc",
                                               "fcitx5:pinyin"}));

    const kbd_catalog_item* mozc = find(app, "fcitx5:mozc");
    EXPECT_TRUE(mozc->fcitx5);
    EXPECT_EQ(mozc->base, "mozc");
    // The code comes from LangCode ("ja"; "zh_CN" becomes "zhcn"). Without a LangCode the id is
    // shortened instead, as "hangul" becomes "hangu".
    EXPECT_EQ(mozc->code, "ja");
    EXPECT_EQ(mozc->name, "mozc (Fcitx5)");
    EXPECT_EQ(mozc->native, "mozc");
    const kbd_catalog_item* pinyin = find(app, "fcitx5:pinyin");
    EXPECT_EQ(pinyin->code, "zhcn");
    // The name prefers Name[en] and adds LangCode when present: "Pinyin (zh_CN, Fcitx5)". Without
    // a Name, mozc's id is used.
    EXPECT_EQ(pinyin->name, "Pinyin (zh_CN, Fcitx5)");
    EXPECT_EQ(pinyin->native, "拼");
    EXPECT_EQ(find(app, "fcitx5:Named")->native, "あ");
    EXPECT_EQ(find(app, "fcitx5:hangul")->name, "Hangul (Fcitx5)");
    EXPECT_EQ(find(app, "fcitx5:hangul")->code, "hangu");
}

// Of 300 listed layouts only l0 to l216 fit, so 39 presets plus 217 entries give a catalog_max of
// 256.
TEST_F(Catalogue, NoMoreThanTheLimit) {
    std::string list = "! layout\n";
    for (int i = 0; i < 300; ++i) list += "  l" + std::to_string(i) + "  Layout " + std::to_string(i) + "\n";
    write(sys() + "/usr/share/X11/xkb/rules/base.lst", list);
    kbd_app app;
    build_layout_catalogue(app);
    EXPECT_EQ(app.catalog.size(), catalog_max);
    EXPECT_EQ(app.catalog.back().layout, "l216");
}

TEST(ContainsCi, Table) {
    EXPECT_TRUE(contains_ci("Deutsch", "deu"));
    EXPECT_TRUE(contains_ci("German", "RMA"));
    // An empty needle matches even an empty haystack, while a needle longer than the haystack
    // never matches.
    EXPECT_TRUE(contains_ci("", ""));
    EXPECT_FALSE(contains_ci("", "a"));
    EXPECT_FALSE(contains_ci("de", "deu"));
}

// The filter matches name, native, layout or code case-insensitively, and the selection and scroll
// are pulled into the new list. With two results, a selection of 30 becomes 1 and a scroll of 25
// becomes 1. No results give -1 and 0, and clearing the search restores all 39 entries with the
// selection at 0.
TEST_F(Catalogue, FilterAndSelection) {
    kbd_app app;
    build_layout_catalogue(app);
    app.catalog_sel = 30;
    app.catalog_scroll = 25;
    app.search = "deu";
    apply_filter(app);
    ASSERT_EQ(app.filtered.size(), 2u);  // "de" by its native name, "ch" by "Deutsch (CH)"
    EXPECT_EQ(app.catalog[static_cast<size_t>(app.filtered[0])].layout, "de");
    EXPECT_EQ(app.catalog_sel, 1);
    EXPECT_EQ(app.catalog_scroll, 1);

    app.search = "ch";
    apply_filter(app);
    for (int index : app.filtered) {
        const kbd_catalog_item& item = app.catalog[static_cast<size_t>(index)];
        const bool has = contains_ci(item.name, "ch") || contains_ci(item.native, "ch") ||
                         contains_ci(item.layout, "ch") || contains_ci(item.code, "ch");
        EXPECT_TRUE(has) << item.layout;
    }
    // Czech matches through its English name even though its native name holds no "ch".
    EXPECT_NE(std::find_if(app.filtered.begin(), app.filtered.end(),
                           [&](int i) { return app.catalog[static_cast<size_t>(i)].layout == "cz"; }),
              app.filtered.end())
        << "Čeština holds no 'ch' but Czech does";

    app.search = "nothing-matches";
    apply_filter(app);
    EXPECT_TRUE(app.filtered.empty());
    EXPECT_EQ(app.catalog_sel, -1);
    EXPECT_EQ(app.catalog_scroll, 0);

    app.search.clear();
    apply_filter(app);
    EXPECT_EQ(app.filtered.size(), 39u);
    EXPECT_EQ(app.catalog_sel, 0);
}

// The default config holds "us"; the selected entry is appended and active_sel moves to it. A
// repeat add reports already listed, and a selection past the two filtered entries reports no
// selection. At eight layouts, a full list is reported before the duplicate check.
TEST_F(Catalogue, AddingSelectedEntry) {
    kbd_app app;
    orven_kbd_cfg_init_default(app.config);
    build_layout_catalogue(app);
    app.search = "german";
    apply_filter(app);  // de, ch
    app.catalog_sel = 0;
    EXPECT_EQ(add_selected_from_catalog(app), kbd_add_outcome::OUTCOME_ADDED);
    EXPECT_EQ(app.config.layouts, (std::vector<std::string>{"us", "de"}));
    EXPECT_EQ(app.active_sel, 1);
    EXPECT_EQ(add_selected_from_catalog(app), kbd_add_outcome::OUTCOME_ALREADY_LISTED);

    app.catalog_sel = 5;
    EXPECT_EQ(add_selected_from_catalog(app), kbd_add_outcome::OUTCOME_NO_SELECTION);

    app.config.layouts = {"a", "b", "c", "d", "e", "f", "g", "de"};
    app.catalog_sel = 0;
    EXPECT_EQ(add_selected_from_catalog(app), kbd_add_outcome::OUTCOME_LIST_FULL) << "full beats already listed";
    EXPECT_EQ(app.config.count(), 8);
}

// Outside the catalogue the results match code_from_source: "custom/Path(x)" gives "path" and
// "u.s" gives "us".
TEST_F(Catalogue, CodeOfListedLayout) {
    kbd_app app;
    build_layout_catalogue(app);
    EXPECT_EQ(code_of_layout(app, "ch(fr)"), "ch");
    EXPECT_EQ(code_of_layout(app, "custom/Path(x)"), "path");
    EXPECT_EQ(code_of_layout(app, "fcitx5:anthy"), "anthy");
    EXPECT_EQ(code_of_layout(app, "u.s"), "us");
}

}  // namespace
}  // namespace kbd
