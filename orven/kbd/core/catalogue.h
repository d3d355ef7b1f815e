// The catalogue of layouts and input methods the user may add: the built-in
// presets, the installed fcitx5 input methods and the XKB rules list.
#ifndef ORVEN_KBD_CORE_CATALOGUE_H
#define ORVEN_KBD_CORE_CATALOGUE_H

#include <string>
#include <string_view>
#include <vector>

#include "orven/kbd/core/kbd_app.h"

// What adding the catalogue's selection to the list came to.
enum class kbd_add_outcome { OUTCOME_NO_SELECTION, OUTCOME_LIST_FULL, OUTCOME_ALREADY_LISTED, OUTCOME_ADDED };

namespace kbd {

struct kbd_preset {
    const char* layout;
    const char* name;
    const char* native;
};
extern const kbd_preset ORVEN_KBD_PRESETS[39];

bool contains_ci(std::string_view text, std::string_view needle);

// Appends the input methods described by one directory's *.conf files.
void orven_kbd_scan_fcitx5_dir(const std::string& dir, std::vector<kbd_catalog_item>& catalog);

// Appends the layouts of the "! layout" section of an XKB rules list text.
void add_rules_list_layouts(std::string_view text, std::vector<kbd_catalog_item>& catalog);

void build_layout_catalogue(kbd_app& app);
void apply_filter(kbd_app& app);

kbd_add_outcome add_selected_from_catalog(kbd_app& app);

// The short code shown for a listed layout.
std::string code_of_layout(const kbd_app& app, std::string_view layout);
// The catalogue entry with exactly this layout, or null.
const kbd_catalog_item* catalogue_entry(const kbd_app& app, std::string_view layout);

}  // namespace kbd

#endif
