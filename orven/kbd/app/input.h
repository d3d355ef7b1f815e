// Key and pointer handling of the keyboard manager's window.
#ifndef ORVEN_KBD_APP_INPUT_H
#define ORVEN_KBD_APP_INPUT_H

#include <cstdint>

#include "orven/kbd/core/kbd_app.h"
#include "tovui/tovui.h"

// Hit kinds the window registers.
enum class kbd_hit_kind : int32_t {
    HIT_BACKEND = 1,
    HIT_SWITCH_LAYOUT = 2,
    HIT_ACTIVE_ROW = 3,
    HIT_UP = 4,
    HIT_DOWN = 5,
    HIT_REMOVE = 6,
    HIT_SEARCH = 7,
    HIT_CATALOG_ROW = 8,
    HIT_ADD = 9,
    HIT_APPLY = 10,
};
// The number the toolkit keeps for a hit kind.
constexpr int32_t hit_id(kbd_hit_kind kind) { return static_cast<int32_t>(kind); }

namespace kbd {

void on_key(tovui_window* win, uint32_t keysym, uint32_t state, const char* text, void* ctx);
void on_ptr(tovui_window* win, int type, int x, int y, int button, void* ctx);

// Appends pasted text to the search: control bytes dropped, whole UTF-8
// characters only, at most search_max bytes in all.
void append_pasted(std::string& search, const char* pasted);

}  // namespace kbd

#endif
