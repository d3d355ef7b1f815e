#include "orven/kbd/app/input.h"

#include <cstring>
#include <utility>

#include "orven/kbd/app/layout.h"
#include "orven/kbd/core/apply.h"
#include "orven/kbd/core/backend_state.h"
#include "orven/kbd/core/catalogue.h"

namespace kbd {
namespace {

enum : uint32_t {
    key_space = 0x0020,
    key_backspace = 0xff08,
    key_return = 0xff0d,
    key_escape = 0xff1b,
    key_up = 0xff52,
    key_down = 0xff54,
    key_kp_enter = 0xff8d,
    key_delete = 0xffff,
};

void redraw(kbd_app& app) { tovui_request_redraw(app.window); }

void search_changed(kbd_app& app) {
    apply_filter(app);
    redraw(app);
}

void on_control_key(kbd_app& app, uint32_t keysym) {
    if (keysym == 'u' || keysym == 'U') {
        app.search.clear();
        search_changed(app);
    } else if (keysym == 'v' || keysym == 'V') {
        char pasted[64];
        if (!tovui_clipboard_get(app.window, pasted, sizeof pasted)) return;
        append_pasted(app.search, pasted);
        search_changed(app);
    }
}

void choose_backend(kbd_app& app, int index) {
    if (index < 0 || index > 2) return;
    const auto backend = static_cast<backend_choice>(index);
    app.config.backend = backend;
    if (backend == backend_choice::fcitx5 && !app.fcitx5_installed) {
        show_toast(app, "Fcitx5 not installed — using XKB", 2000);
    }
}

void press_switch(kbd_app& app) {
    if (app.config.count() < 2) {
        show_toast(app, "Add a second layout to switch", 1800);
    } else if (!switch_next_layout(app)) {
        show_toast(app, "Could not switch layout", 1800);
    }
}

void move_selected(kbd_app& app, int step) {
    const int from = app.active_sel;
    const int to = from + step;
    if (from < 0 || from >= app.config.count() || to < 0 || to >= app.config.count()) return;
    std::swap(app.config.layouts[static_cast<size_t>(from)], app.config.layouts[static_cast<size_t>(to)]);
    app.active_sel = to;
    redraw(app);
}

void remove_selected(kbd_app& app) {
    if (app.config.count() <= 1) {
        show_toast(app, "At least one layout must remain", 1800);
    } else if (app.active_sel >= 0 && app.active_sel < app.config.count()) {
        app.config.layouts.erase(app.config.layouts.begin() + app.active_sel);
        if (app.active_sel >= app.config.count()) app.active_sel = app.config.count() - 1;
    }
    redraw(app);
}

// "+ Add" and Return act only on a selection the user sees: one the wheel
// scrolled out of view is brought back first, and the next press adds it.
void add_shown_selection(kbd_app& app) {
    const int sel = app.catalog_sel;
    const int rows = app.catalog_rows_shown;
    if (sel >= 0 && rows > 0 && (sel < app.catalog_scroll || sel >= app.catalog_scroll + rows)) {
        scroll_into_view(app.catalog_scroll, sel, rows);
        redraw(app);
        return;
    }
    add_selected_from_catalog(app);
}

void press_hit(kbd_app& app, const tovui_hit& pressed) {
    switch (static_cast<hit>(pressed.kind)) {
        case hit::backend:
            choose_backend(app, pressed.index);
            redraw(app);
            break;
        case hit::switch_layout:
            press_switch(app);
            redraw(app);
            break;
        case hit::active_row:
            if (pressed.index == app.active_sel) {
                activate_layout_at(app, pressed.index);
            } else {
                app.active_sel = pressed.index;
            }
            redraw(app);
            break;
        case hit::up: move_selected(app, -1); break;
        case hit::down: move_selected(app, 1); break;
        case hit::remove: remove_selected(app); break;
        case hit::catalog_row:
            if (pressed.index == app.catalog_sel) {
                add_selected_from_catalog(app);
            } else {
                app.catalog_sel = pressed.index;
                redraw(app);
            }
            break;
        case hit::add: add_shown_selection(app); break;
        case hit::apply: {
            std::string failure;
            if (apply_keyboard_config(app, true, failure)) {
                show_toast(app, "Keyboard layouts applied & saved", 2000);
            } else {
                tovui_show_toast(app.window, failure.c_str(), 2200);
            }
            redraw(app);
            break;
        }
        case hit::search: break;  // it takes typing without a click
    }
}

}  // namespace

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

void on_key(tovui_window*, uint32_t keysym, uint32_t state, const char* text, void* ctx) {
    kbd_app& app = *static_cast<kbd_app*>(ctx);
    const bool control = (state & TOVUI_MOD_CONTROL) != 0;
    if (keysym == key_space && control) return;  // the session's own layout switch
    switch (keysym) {
        case key_escape: tovui_quit(app.window, 0); return;
        case key_up:
            if (app.catalog_sel > 0) {
                --app.catalog_sel;
                redraw(app);
            }
            return;
        case key_down:
            if (app.catalog_sel + 1 < static_cast<int>(app.filtered.size())) {
                ++app.catalog_sel;
                redraw(app);
            }
            return;
        case key_return:
        case key_kp_enter: add_shown_selection(app); return;
        case key_backspace:
        case key_delete: {
            std::vector<char> buffer(app.search.begin(), app.search.end());
            buffer.push_back('\0');
            tovui_utf8_pop_char(buffer.data());
            app.search = buffer.data();
            search_changed(app);
            return;
        }
        default: break;
    }
    if (control) {
        on_control_key(app, keysym);
        return;
    }
    if (text && *text && app.search.size() + std::strlen(text) <= search_max) {
        app.search += text;
        search_changed(app);
    }
}

void on_ptr(tovui_window* win, int type, int x, int y, int button, void* ctx) {
    kbd_app& app = *static_cast<kbd_app*>(ctx);
    if (type == TOVUI_PTR_WHEEL_UP || type == TOVUI_PTR_WHEEL_DOWN) {
        const bool left = x < tovui_width(win) / 2;
        int32_t& scroll = left ? app.active_scroll : app.catalog_scroll;
        const int rows = left ? app.config.count() : static_cast<int>(app.filtered.size());
        if (type == TOVUI_PTR_WHEEL_UP && scroll > 0) --scroll;
        if (type == TOVUI_PTR_WHEEL_DOWN && scroll + 1 < rows) ++scroll;
        redraw(app);
        return;
    }
    if (type != TOVUI_PTR_PRESS || button != 1) return;
    const tovui_hit* hit = tovui_hit_test(win, x, y);
    if (!hit) return;
    const tovui_hit pressed = *hit;  // the handlers may change the hit list
    press_hit(app, pressed);
}

}  // namespace kbd
