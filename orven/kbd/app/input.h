// Key and pointer handling of the keyboard manager's window.
#ifndef ORVEN_KBD_APP_INPUT_H
#define ORVEN_KBD_APP_INPUT_H

#include <cstdint>

#include "orven/kbd/core/kbd_app.h"

namespace kbd {

// Hit kinds the window registers.
enum class hit : int32_t {
    backend = 1,
    switch_layout = 2,
    active_row = 3,
    up = 4,
    down = 5,
    remove = 6,
    search = 7,
    catalog_row = 8,
    add = 9,
    apply = 10,
};
// The number the toolkit keeps for a hit kind.
constexpr int32_t kind_of(hit h) { return static_cast<int32_t>(h); }

void on_key(tovui_window* win, uint32_t keysym, uint32_t state, const char* text, void* ctx);
void on_ptr(tovui_window* win, int type, int x, int y, int button, void* ctx);

// Appends pasted text to the search: control bytes dropped, whole UTF-8
// characters only, at most search_max bytes in all.
void append_pasted(std::string& search, const char* pasted);

}  // namespace kbd

#endif
