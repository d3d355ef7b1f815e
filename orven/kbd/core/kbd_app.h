// The keyboard manager's application record: one per process, holding the
// configuration, the catalogue with its filter, the window's selections and
// what the running system last said about its layouts. The window itself is
// the app layer's.
#ifndef ORVEN_KBD_CORE_KBD_APP_H
#define ORVEN_KBD_CORE_KBD_APP_H

#include <cstdint>
#include <string>
#include <vector>

#include "orven/kbd/core/keyboard_config.h"

struct _XDisplay;  // Xlib's Display

namespace kbd {

inline constexpr size_t catalog_max = 256;
inline constexpr size_t search_max = 63;

struct kbd_catalog_item {
    std::string layout;   // what adding the entry lists
    std::string base;     // layout, or the input method's name
    std::string variant;  // XKB variant, else empty
    std::string code;     // at most five characters
    std::string name;     // English; also the translation's message id
    std::string native;   // in the layout's own language
    bool fcitx5 = false;  // an fcitx5 input method
};

struct kbd_app {
    // The window's X connection, shared by the X queries; none in the
    // command-line actions, where each query opens its own.
    struct _XDisplay* display = nullptr;
    kbd_config config;

    std::vector<kbd_catalog_item> catalog;
    std::vector<int> filtered;  // catalogue indices, in catalogue order

    int32_t active_sel = 0;
    int32_t active_scroll = 0;
    int32_t catalog_sel = 0;
    int32_t catalog_scroll = 0;
    // The selection the last frame showed: a new selection is scrolled into
    // view, an unchanged one lets the wheel scroll away from it.
    int32_t catalog_sel_drawn = -2;
    // Catalogue rows the last frame had room for; 0 before the first frame.
    int32_t catalog_rows_shown = 0;
    std::string search;
    // What the window's minimum size was measured for: a theme or language
    // change marks it stale, the list is compared.
    bool min_size_stale = true;
    std::vector<std::string> min_size_layouts;

    // Asked of the running system by every refresh.
    bool fcitx5_installed = false;
    bool fcitx5_running = false;
    std::string current_im;
    int32_t xkb_group = 0;
    int32_t xkb_group_count = 0;
    int32_t active_index = 0;
};

}  // namespace kbd

#endif
