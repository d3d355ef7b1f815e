/*
 * Builds the catalogue of addable entries in kbd_app, filters it against the search text and adds
 * the selected entry to the configured list. build_layout_catalogue fills it in a fixed order: the
 * built-in presets, input methods from each fcitx5 system directory and then the user's, then the
 * layouts of the first readable XKB rules list. fcitx5 and rules entries whose layout is already
 * present are skipped, and every scan stops at catalog_max. apply_filter then rebuilds filtered as
 * indices into catalog and clamps the selection. It must run after each rebuild or search change,
 * before add_selected_from_catalog reads the selection.
 */
#include "orven/kbd/core/catalogue.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>

#include "base/text.h"
#include "base/unique_fd.h"
#include "orven/kbd/core/layout_name.h"
#include "orven/kbd/core/text_util.h"
#include "orven/kbd/files/kbd_paths.h"
#include "tovui/i18n/i18n.h"

namespace kbd {

// Each row holds a layout string, an English name (also the translation message id) and a native
// name; preset_item turns each row into a catalogue item.
const kbd_preset ORVEN_KBD_PRESETS[39] = {
    {"us", "English (US)", "English (US)"},
    {"us(intl)", "English (US Intl)", "English (US Intl)"},
    {"us(dvorak)", "English (Dvorak)", "Dvorak"},
    {"us(colemak)", "English (Colemak)", "Colemak"},
    {"gb", "English (UK)", "English (UK)"},
    {"de", "German", "Deutsch"},
    {"es", "Spanish", "Español"},
    {"latam", "Spanish (Latin America)", "Español (LatAm)"},
    {"fr", "French", "Français"},
    {"ca", "French (Canada)", "Français (CA)"},
    {"nl", "Dutch", "Nederlands"},
    {"pt", "Portuguese", "Português"},
    {"br", "Portuguese (Brazil)", "Português (BR)"},
    {"ru", "Russian", "Русский"},
    {"ua", "Ukrainian", "Українська"},
    {"pl", "Polish", "Polski"},
    {"it", "Italian", "Italiano"},
    {"cz", "Czech", "Čeština"},
    {"sk", "Slovak", "Slovenčina"},
    {"se", "Swedish", "Svenska"},
    {"no", "Norwegian", "Norsk"},
    {"dk", "Danish", "Dansk"},
    {"fi", "Finnish", "Suomi"},
    {"ch", "German (Switzerland)", "Deutsch (CH)"},
    {"ch(fr)", "French (Switzerland)", "Français (CH)"},
    {"gr", "Greek", "Ελληνικά"},
    {"il", "Hebrew", "עברית"},
    {"ar", "Arabic", "العربية"},
    {"tr", "Turkish", "Türkçe"},
    {"hu", "Hungarian", "Magyar"},
    {"ro", "Romanian", "Română"},
    {"bg", "Bulgarian", "Български"},
    {"rs", "Serbian", "Српски"},
    {"hr", "Croatian", "Hrvatski"},
    {"lt", "Lithuanian", "Lietuvių"},
    {"lv", "Latvian", "Latviešu"},
    {"ee", "Estonian", "Eesti"},
    {"jp", "Japanese", "日本語"},
    {"kr", "Korean", "한국어"},
};

namespace {

// Searched in this order; each directory's files are appended, and later entries with a layout
// already present are dropped.
const char* const fcitx5_sys_dirs[] = {
    "/usr/share/fcitx5/inputmethod",
    "/usr/local/share/fcitx5/inputmethod",
    "/usr/pkg/share/fcitx5/inputmethod",
};

// Only the first of these paths that is readable is loaded.
const char* const xkb_lsts[] = {
    "/usr/share/X11/xkb/rules/evdev.lst",      "/usr/share/X11/xkb/rules/base.lst",
    "/usr/local/share/X11/xkb/rules/evdev.lst", "/usr/local/share/X11/xkb/rules/base.lst",
    "/usr/X11R6/share/X11/xkb/rules/base.lst", "/usr/X11R7/lib/X11/xkb/rules/base.lst",
    "/usr/pkg/share/X11/xkb/rules/base.lst",
};

bool has_layout(const std::vector<kbd_catalog_item>& catalog, std::string_view layout) {
    return std::any_of(catalog.begin(), catalog.end(), [&](const kbd_catalog_item& item) { return item.layout == layout; });
}

// Every scan stops once catalog_max entries exist.
bool full(const std::vector<kbd_catalog_item>& catalog) { return catalog.size() >= catalog_max; }

// A valid layout is split into base, variant and input-method flag. An invalid one keeps the whole
// string as base, so a code can still be derived from it.
kbd_catalog_item preset_item(const kbd_preset& row) {
    kbd_catalog_item item;
    item.layout = row.layout;
    if (orven_kbd_layout_valid(row.layout)) {
        const layout_parts parts = split_layout(row.layout);
        item.fcitx5 = parts.im;
        item.base = parts.base;
        item.variant = parts.variant;
    } else {
        item.base = row.layout;
    }
    item.code = code_from_source(item.base);
    item.name = row.name;
    item.native = row.native;
    return item;
}

// The keys of one fcitx5 input-method file that the catalogue uses.
struct im_file {
    std::string im_name;
    std::string display;
    std::string addon;
    std::string lang_code;
    std::string label;
};

im_file parse_im_file(std::string_view text) {
    im_file im;
    bool in_section = true;  // keys before the first header count
    for (std::string_view line : lines_with_ends(base::without_bom(text))) {
        line = base::trim(line, line_blanks);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            in_section = line == "[InputMethod]";
            continue;
        }
        if (!in_section) continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = base::trim(line.substr(0, eq), line_blanks);
        const std::string_view value = base::trim(line.substr(eq + 1), line_blanks);
        // UniqueName always sets im_name. A Name seen while im_name is still empty stands in for
        // it, and a later Name becomes the display text unless one is already set. Name[en] always
        // overwrites the display text.
        if (key == "UniqueName") {
            im.im_name = value.substr(0, 63);
        } else if (key == "Name") {
            if (im.im_name.empty()) {
                im.im_name = value.substr(0, 63);
            } else if (im.display.empty()) {
                im.display = base::utf8_cut(value, 63);
            }
        } else if (key == "Name[en]") {
            im.display = base::utf8_cut(value, 63);
        } else if (key == "Addon") {
            im.addon = value.substr(0, 63);
        } else if (key == "LangCode") {
            im.lang_code = base::utf8_cut(value, 31);
        } else if (key == "Label") {
            im.label = base::utf8_cut(value, 31);
        }
    }
    return im;
}

void add_im(const std::string& file_name, const im_file& parsed, std::vector<kbd_catalog_item>& catalog) {
    im_file im = parsed;
    // A file without a name key falls back to the file name minus its five-character .conf suffix,
    // which the directory scan guarantees: pinyin.conf gives pinyin.
    if (im.im_name.empty()) im.im_name = file_name.substr(0, file_name.size() - 5);
    // Entries belonging to the keyboard addon, or with a name starting keyboard-, are left out.
    if (im.addon == "keyboard" || im.im_name.compare(0, 9, "keyboard-") == 0) return;
    const std::string layout = std::string(im_prefix) + im.im_name;
    if (!orven_kbd_layout_valid(layout) || has_layout(catalog, layout)) return;

    kbd_catalog_item item;
    item.layout = layout;
    item.base = im.im_name.substr(0, 47);
    item.fcitx5 = true;
    item.code = code_from_source(im.lang_code.empty() ? im.im_name : im.lang_code);
    // With both display text and a language code, the name reads like Pinyin (zh_CN, Fcitx5);
    // otherwise the display text or im_name is followed by (Fcitx5). The cuts of 38 and 12, or of
    // 52, plus the fixed text come to 61 either way.
    if (!im.display.empty() && !im.lang_code.empty()) {
        item.name = std::string(base::utf8_cut(im.display, 38)) + " (" + std::string(base::utf8_cut(im.lang_code, 12)) +
                    ", Fcitx5)";
    } else {
        item.name = std::string(base::utf8_cut(im.display.empty() ? im.im_name : im.display, 52)) + " (Fcitx5)";
    }
    item.native = im.label.empty() ? im.im_name : im.label;
    catalog.push_back(std::move(item));
}

// Matches ! layout alone or followed by a blank, so a header such as ! layouts does not open the
// section.
bool layout_section_header(std::string_view line) {
    constexpr std::string_view header = "! layout";
    if (line.substr(0, header.size()) != header) return false;
    return line.size() == header.size() || line[header.size()] == ' ' || line[header.size()] == '\t';
}

// The loop returns after the first readable path whether or not reading it succeeded, so at most
// one list is loaded.
void add_rules_lists(std::vector<kbd_catalog_item>& catalog) {
    for (const char* list : xkb_lsts) {
        const std::string path = system_path(list);
        if (::access(path.c_str(), R_OK) != 0) continue;
        if (const std::optional<std::string> text = read_file(path)) add_rules_list_layouts(*text, catalog);
        return;
    }
}

}  // namespace

bool contains_ci(std::string_view text, std::string_view needle) { return base::contains_icase(text, needle); }

// Reads directory entries until the catalogue is full. Only names longer than .conf and ending in
// it are parsed, and unreadable files are skipped.
void orven_kbd_scan_fcitx5_dir(const std::string& dir, std::vector<kbd_catalog_item>& catalog) {
    const base::UniqueDir handle(::opendir(dir.c_str()));
    if (!handle) return;
    while (!full(catalog)) {
        const struct dirent* entry = ::readdir(handle.get());
        if (!entry) break;
        const std::string name = entry->d_name;
        if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".conf") != 0) continue;
        const std::optional<std::string> text = read_file(dir + "/" + name);
        if (!text) continue;
        add_im(name, parse_im_file(*text), catalog);
    }
}

// Each line in the section is a name, a blank, then a description; "fr  French" adds layout fr
// named French. Lines without a description, the custom entry, invalid names and layouts already
// present are skipped.
void add_rules_list_layouts(std::string_view text, std::vector<kbd_catalog_item>& catalog) {
    bool in_layouts = false;
    for (std::string_view line : lines_with_ends(text)) {
        if (full(catalog)) return;
        line = base::trim(line, line_blanks);
        if (line.empty()) continue;
        if (line.front() == '!') {
            // Any other ! header closes the section, so only lines under ! layout are read.
            in_layouts = layout_section_header(line);
            continue;
        }
        if (!in_layouts) continue;
        const size_t sep = line.find_first_of(" \t");
        if (sep == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, sep);
        const std::string_view description = base::trim(line.substr(sep + 1), line_blanks);
        if (description.empty() || name == "custom" || !orven_kbd_layout_valid(name) || has_layout(catalog, name)) {
            continue;
        }
        kbd_catalog_item item;
        item.layout = name;
        item.base = name.substr(0, 47);
        item.code = code_from_source(name);
        item.name = base::utf8_cut(description, 63);
        item.native = item.name;
        catalog.push_back(std::move(item));
    }
}

// The user's fcitx5 directory is scanned after the system ones, and only when its path is
// non-empty, so a user input method with the same layout as a system one is dropped as a
// duplicate.
void build_layout_catalogue(kbd_app& app) {
    app.catalog.clear();
    for (const kbd_preset& row : ORVEN_KBD_PRESETS) app.catalog.push_back(preset_item(row));
    for (const char* dir : fcitx5_sys_dirs) {
        if (!full(app.catalog)) orven_kbd_scan_fcitx5_dir(system_path(dir), app.catalog);
    }
    const std::string user_dir = fcitx5_user_im_dir();
    if (!user_dir.empty()) orven_kbd_scan_fcitx5_dir(user_dir, app.catalog);
    add_rules_lists(app.catalog);
    apply_filter(app);
}

// An entry matches when the search text occurs, ignoring case, in its English name, translated
// name, native name, layout or code.
void apply_filter(kbd_app& app) {
    app.filtered.clear();
    for (size_t i = 0; i < app.catalog.size(); ++i) {
        const kbd_catalog_item& item = app.catalog[i];
        if (contains_ci(item.name, app.search) || contains_ci(tovui_tr(item.name.c_str()), app.search) ||
            contains_ci(item.native, app.search) || contains_ci(item.layout, app.search) ||
            contains_ci(item.code, app.search)) {
            app.filtered.push_back(static_cast<int>(i));
        }
    }
    const int count = static_cast<int>(app.filtered.size());
    // An empty catalogue has no selection; otherwise the selection is clamped into the filtered
    // rows. With 3 matches a selection of 5 becomes 2; with no matches it becomes -1.
    if (app.catalog.empty()) {
        app.catalog_sel = -1;
    } else {
        if (app.catalog_sel >= count) app.catalog_sel = count - 1;
        if (app.catalog_sel < 0 && count > 0) app.catalog_sel = 0;
    }
    // Scrolling moves back only as far as needed to keep the selection visible, and never below 0.
    if (app.catalog_scroll > app.catalog_sel) app.catalog_scroll = std::max(app.catalog_sel, 0);
    app.catalog_sel_drawn = -2;  // the rows changed: show the selection again
}

kbd_add_outcome add_selected_from_catalog(kbd_app& app) {
    if (app.catalog_sel < 0 || app.catalog_sel >= static_cast<int>(app.filtered.size())) {
        return kbd_add_outcome::OUTCOME_NO_SELECTION;
    }
    const kbd_catalog_item& item = app.catalog[static_cast<size_t>(app.filtered[static_cast<size_t>(app.catalog_sel)])];
    // Checked before orven_kbd_cfg_add, which also refuses a full list, so a full list is reported
    // as such rather than as already listed.
    if (app.config.layouts.size() >= max_layouts) return kbd_add_outcome::OUTCOME_LIST_FULL;
    if (!orven_kbd_cfg_add(app.config, item.layout)) return kbd_add_outcome::OUTCOME_ALREADY_LISTED;
    // The new row is last, so the list selection moves to it.
    app.active_sel = app.config.count() - 1;
    return kbd_add_outcome::OUTCOME_ADDED;
}

const kbd_catalog_item* catalogue_entry(const kbd_app& app, std::string_view layout) {
    for (const kbd_catalog_item& item : app.catalog) {
        if (item.layout == layout) return &item;
    }
    return nullptr;
}

// The catalogue's code wins. An invalid layout gets us, and any other layout gets the code of its
// base.
std::string code_of_layout(const kbd_app& app, std::string_view layout) {
    if (const kbd_catalog_item* item = catalogue_entry(app, layout)) return item->code;
    if (!orven_kbd_layout_valid(layout)) return "us";
    return code_from_source(split_layout(layout).base);
}

}  // namespace kbd
