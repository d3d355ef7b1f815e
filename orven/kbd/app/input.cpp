/*
 * Turns the window's key and pointer events into changes of the shared kbd_app: the search text,
 * the selections of both lists, their scroll offsets and the backend choice, plus calls into the
 * core to add, switch or apply layouts. on_key and on_ptr are the toolkit callbacks, and both get
 * the kbd_app through ctx. A pointer press goes through the toolkit's hit test to press_hit, which
 * dispatches on the hit kind. Each edit of the search text goes through search_changed, which
 * refilters before the redraw so that app.filtered matches the text shown. Messages to the user go
 * out as toasts.
 */
#include "orven/kbd/app/input.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "orven/kbd/app/layout.h"
#include "orven/kbd/core/apply.h"
#include "orven/kbd/core/backend_state.h"
#include "orven/kbd/core/catalogue.h"

namespace kbd {
namespace {

// Translates the message id before showing it; the apply failure text in press_hit is shown as it
// comes, untranslated.
void toast(tovui_window* win, const char* msgid, int ms) { tovui_show_toast(win, tovui_tr(msgid), ms); }

void search_changed(tovui_window* win, kbd_app& app) {
    apply_filter(app);
    tovui_request_redraw(win);
}

// Only Ctrl+U (clear the search) and Ctrl+V (paste) act; other control keys are ignored. A failed
// clipboard read changes nothing and requests no redraw.
void on_control_key(tovui_window* win, kbd_app& app, uint32_t keysym) {
    if (keysym == 'u' || keysym == 'U') {
        app.search.clear();
        search_changed(win, app);
    } else if (keysym == 'v' || keysym == 'V') {
        char pasted[64];
        if (!tovui_clipboard_get(win, pasted, sizeof pasted)) return;
        append_pasted(app.search, pasted);
        search_changed(win, app);
    }
}

void choose_backend(tovui_window* win, kbd_app& app, int index) {
    // Only indexes 0 to 2 map to a backend choice. Fcitx5 stays chosen even when it is not
    // installed; the toast only says that XKB is used instead.
    if (index < 0 || index > 2) return;
    const auto backend = static_cast<kbd_backend_choice>(index);
    app.config.backend = backend;
    if (backend == kbd_backend_choice::BACKEND_FCITX5 && !app.fcitx5_installed) {
        toast(win, "Fcitx5 not installed — using XKB", 2000);
    }
}

void press_switch(tovui_window* win, kbd_app& app) {
    // Switching needs at least two active layouts; with fewer, only the toast is shown.
    if (app.config.count() < 2) {
        toast(win, "Add a second layout to switch", 1800);
    } else if (!switch_next_layout(app)) {
        toast(win, "Could not switch layout", 1800);
    }
}

// Swaps the selected layout with its neighbour `step` rows away, and the selection follows it.
// With the selection on row 0 and step -1, `to` is -1, so nothing changes and no redraw is
// requested.
void move_selected(tovui_window* win, kbd_app& app, int step) {
    const int from = app.active_sel;
    const int to = from + step;
    if (from < 0 || from >= app.config.count() || to < 0 || to >= app.config.count()) return;
    std::swap(app.config.layouts[static_cast<size_t>(from)], app.config.layouts[static_cast<size_t>(to)]);
    app.active_sel = to;
    tovui_request_redraw(win);
}

void remove_selected(tovui_window* win, kbd_app& app) {
    // The list is never emptied. After the last row is erased the selection moves up: with 3
    // layouts and row 2 selected, the count becomes 2 and the selection becomes 1.
    if (app.config.count() <= 1) {
        toast(win, "At least one layout must remain", 1800);
    } else if (app.active_sel >= 0 && app.active_sel < app.config.count()) {
        app.config.layouts.erase(app.config.layouts.begin() + app.active_sel);
        if (app.active_sel >= app.config.count()) app.active_sel = app.config.count() - 1;
    }
    tovui_request_redraw(win);
}

void add_selected(tovui_window* win, kbd_app& app) {
    // A missing selection returns without a redraw; every other outcome shows its toast and then
    // redraws.
    switch (add_selected_from_catalog(app)) {
        case kbd_add_outcome::OUTCOME_NO_SELECTION: return;
        case kbd_add_outcome::OUTCOME_LIST_FULL: toast(win, "Maximum number of active layouts reached", 1800); break;
        case kbd_add_outcome::OUTCOME_ALREADY_LISTED: toast(win, "Layout is already in active list", 1600); break;
        case kbd_add_outcome::OUTCOME_ADDED: toast(win, "Added layout — press Apply & Save", 1800); break;
    }
    tovui_request_redraw(win);
}

// "+ Add" and Return act only on a selection the user sees: one the wheel
// scrolled out of view is brought back first, and the next press adds it.
void add_shown_selection(tovui_window* win, kbd_app& app) {
    const int sel = app.catalog_sel;
    const int rows = app.catalog_rows_shown;
    // With scroll 10 and 5 rows shown, rows 10 to 14 are visible, so selection 16 moves scroll to
    // 12 and adds nothing yet. When rows is 0, this check is skipped and the selection is added
    // directly.
    if (sel >= 0 && rows > 0 && (sel < app.catalog_scroll || sel >= app.catalog_scroll + rows)) {
        scroll_into_view(app.catalog_scroll, sel, rows);
        tovui_request_redraw(win);
        return;
    }
    add_selected(win, app);
}

// In both lists, a click on a row that is not selected only selects it. A second click on the
// selected row acts on it: it activates that active layout, or adds that catalogue entry.
void press_hit(tovui_window* win, kbd_app& app, const tovui_hit& pressed) {
    switch (static_cast<kbd_hit_kind>(pressed.kind)) {
        case kbd_hit_kind::HIT_BACKEND:
            choose_backend(win, app, pressed.index);
            tovui_request_redraw(win);
            break;
        case kbd_hit_kind::HIT_SWITCH_LAYOUT:
            press_switch(win, app);
            tovui_request_redraw(win);
            break;
        case kbd_hit_kind::HIT_ACTIVE_ROW:
            if (pressed.index == app.active_sel) {
                activate_layout_at(app, pressed.index);
            } else {
                app.active_sel = pressed.index;
            }
            tovui_request_redraw(win);
            break;
        // These handlers request their own redraws.
        case kbd_hit_kind::HIT_UP: move_selected(win, app, -1); break;
        case kbd_hit_kind::HIT_DOWN: move_selected(win, app, 1); break;
        case kbd_hit_kind::HIT_REMOVE: remove_selected(win, app); break;
        case kbd_hit_kind::HIT_CATALOG_ROW:
            if (pressed.index == app.catalog_sel) {
                add_selected(win, app);
            } else {
                app.catalog_sel = pressed.index;
                tovui_request_redraw(win);
            }
            break;
        case kbd_hit_kind::HIT_ADD: add_shown_selection(win, app); break;
        case kbd_hit_kind::HIT_APPLY: {
            std::string failure;
            if (apply_keyboard_config(app, true, failure)) {
                toast(win, "Keyboard layouts applied & saved", 2000);
            } else {
                tovui_show_toast(win, failure.c_str(), 2200);
            }
            tovui_request_redraw(win);
            break;
        }
        case kbd_hit_kind::HIT_SEARCH: break;  // it takes typing without a click
    }
}

}  // namespace

// Works byte by byte. Bytes below 0x20 are skipped. Each other byte is taken together with the
// continuation bytes (10xxxxxx) that follow it, so "é" (C3 A9) is one unit of 2 bytes. The first
// unit that would push the search past search_max ends the paste, so a character is never split.
void append_pasted(std::string& search, const char* pasted) {
    const size_t length = std::strlen(pasted);
    size_t at = 0;
    while (at < length) {
        const auto lead = static_cast<unsigned char>(pasted[at]);
        if (lead < 0x20) {
            ++at;
            continue;
        }
        size_t size = 1;
        while (at + size < length && (static_cast<unsigned char>(pasted[at + size]) & 0xC0) == 0x80) ++size;
        if (search.size() + size > search_max) break;
        search.append(pasted + at, size);
        at += size;
    }
}

void on_key(tovui_window* win, uint32_t keysym, uint32_t state, const char* text, void* ctx) {
    kbd_app& app = *static_cast<kbd_app*>(ctx);
    const bool control = (state & TOVUI_MOD_CONTROL) != 0;
    // Ctrl+Space is left alone so the session's own layout switch keeps working.
    if (keysym == TOVUI_KEY_SPACE && control) return;  // the session's own layout switch
    switch (keysym) {
        case TOVUI_KEY_ESCAPE: tovui_quit(win, 0); return;
        case TOVUI_KEY_UP:
            // Up and Down keep the catalogue selection within app.filtered but do not scroll;
            // Return brings the selection into view before adding it.
            if (app.catalog_sel > 0) {
                --app.catalog_sel;
                tovui_request_redraw(win);
            }
            return;
        case TOVUI_KEY_DOWN:
            if (app.catalog_sel + 1 < static_cast<int>(app.filtered.size())) {
                ++app.catalog_sel;
                tovui_request_redraw(win);
            }
            return;
        case TOVUI_KEY_RETURN:
        case TOVUI_KEY_KP_ENTER: add_shown_selection(win, app); return;
        case TOVUI_KEY_BACKSPACE:
        case TOVUI_KEY_DELETE: {
            // Backspace and Delete both drop the last character. The search is copied into a
            // NUL-terminated buffer so that tovui_utf8_pop_char can cut it in place, and the
            // result is read back as a C string.
            std::vector<char> buffer(app.search.begin(), app.search.end());
            buffer.push_back('\0');
            tovui_utf8_pop_char(buffer.data());
            app.search = buffer.data();
            search_changed(win, app);
            return;
        }
        default: break;
    }
    // With Control held, typed text is never appended.
    if (control) {
        on_control_key(win, app, keysym);
        return;
    }
    // Typed text is added only when all of it fits within search_max; otherwise all of it is
    // dropped.
    if (text && *text && app.search.size() + std::strlen(text) <= search_max) {
        app.search += text;
        search_changed(win, app);
    }
}

void on_ptr(tovui_window* win, int type, int x, int y, int button, void* ctx) {
    kbd_app& app = *static_cast<kbd_app*>(ctx);
    if (type == TOVUI_PTR_WHEEL_UP || type == TOVUI_PTR_WHEEL_DOWN) {
        // The wheel scrolls the active list when the pointer is in the left half of the window,
        // and the catalogue otherwise. The scroll offset stays between 0 and the row count minus
        // one.
        const bool left = x < tovui_width(win) / 2;
        int32_t& scroll = left ? app.active_scroll : app.catalog_scroll;
        const int rows = left ? app.config.count() : static_cast<int>(app.filtered.size());
        if (type == TOVUI_PTR_WHEEL_UP && scroll > 0) --scroll;
        if (type == TOVUI_PTR_WHEEL_DOWN && scroll + 1 < rows) ++scroll;
        tovui_request_redraw(win);
        return;
    }
    // Only presses of button 1 reach the hit test.
    if (type != TOVUI_PTR_PRESS || button != 1) return;
    const tovui_hit* hit = tovui_hit_test(win, x, y);
    if (!hit) return;
    const tovui_hit pressed = *hit;  // the handlers may change the hit list
    press_hit(win, app, pressed);
}

}  // namespace kbd
