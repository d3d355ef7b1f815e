// Key and pointer handling of the keyboard manager's window.
#ifndef ORVEN_KBD_APP_INPUT_H
#define ORVEN_KBD_APP_INPUT_H

#include <cstdint>

#include "orven/kbd/core/kbd_app.h"

namespace kbd {

// Hit kinds the window registers.
enum hit_kind {
    hit_backend = 1,
    hit_switch = 2,
    hit_active_row = 3,
    hit_up = 4,
    hit_down = 5,
    hit_remove = 6,
    hit_search = 7,
    hit_catalog_row = 8,
    hit_add = 9,
    hit_apply = 10,
};

void on_key(tovui_window* win, uint32_t keysym, uint32_t state, const char* text, void* ctx);
void on_ptr(tovui_window* win, int type, int x, int y, int button, void* ctx);

// Appends pasted text to the search: control bytes dropped, whole UTF-8
// characters only, at most search_max bytes in all.
void append_pasted(std::string& search, const char* pasted);

}  // namespace kbd

#endif
