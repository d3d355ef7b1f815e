// The keyboard: rules tried in order, from quitting down to calculator keys.
#include <cstdlib>
#include <cstring>

#include "orven/quav/app/app.h"
#include "orven/quav/core/entry.h"
#include "orven/quav/core/op_table.h"
#include "orven/quav/app/text_field.h"

namespace quav {

namespace {

// Counts up from F1, so fkey(5) is F1 + 4, the key main_key sends to start_or_toggle_vm.
uint32_t fkey(int n) { return TOVUI_KEY_F1 + static_cast<uint32_t>(n - 1); }

// 0..9 for a digit key of the main row or the keypad, else -1.
int digit_of(uint32_t ks) {
    // Main-row digits are their ASCII keysyms; keypad digits form a separate run starting at KP_0.
    if (ks >= '0' && ks <= '9') return static_cast<int>(ks - '0');
    if (ks >= TOVUI_KEY_KP_0 && ks <= TOVUI_KEY_KP_9) return static_cast<int>(ks - TOVUI_KEY_KP_0);
    return -1;
}

// The character of a key: the keysym when it is one, else a one-byte text.
char char_of(uint32_t ks, const char* text) {
    // A printable ASCII keysym is its own character. Otherwise text counts only if it is exactly
    // one byte below 0x7f, so a multibyte character such as "é" gives 0.
    if (ks >= 0x20 && ks < 0x7f) return static_cast<char>(ks);
    if (text && text[0] && !text[1] && static_cast<unsigned char>(text[0]) < 0x7f) return text[0];
    return 0;
}

// Only keysyms below 0x100 count here, so Ctrl with a named key such as an arrow skips main_key's
// Ctrl branch.
bool is_char_key(uint32_t ks) { return ks < 0x100; }

// Backspace or Delete drops the last UTF-8 character, Ctrl+U clears, and plain text is appended.
// Any other key returns before the filter rebuild and redraw.
void edit_search(quav_app* app, uint32_t ks, bool ctrl, const char* text) {
    if (ks == TOVUI_KEY_BACKSPACE || ks == TOVUI_KEY_DELETE) {
        tovui_utf8_pop_char(app->func_search);
    } else if (ctrl && (ks == 'u' || ks == 'U')) {
        app->func_search[0] = '\0';
    } else if (!ctrl && text && *text) {
        append_utf8_filtered(app->func_search, sizeof app->func_search, text, false);
    } else {
        return;
    }
    // The filter is rebuilt after every change so the list matches the search.
    rebuild_func_filter(app);
    tovui_request_redraw(app->win);
}

void arg_prompt_key(quav_app* app, uint32_t ks) {
    // A register prompt offers QUAV_REGS choices; every other kind offers ten.
    const int choices = app->prompt_kind == quav_arg_kind::ARG_REG ? QUAV_REGS : 10;
    int d = digit_of(ks);
    if (ks == TOVUI_KEY_ESCAPE) {
        close_modal(app);
    } else if (d >= 0 && app->prompt_kind != quav_arg_kind::ARG_REG) {
        // Outside register prompts, one digit is the whole answer.
        complete_arg_prompt(app, d);
    } else if (d >= 0) {
        // Registers take two digits. "1" then "5" gives 15, while "2" then "3" gives 23, which is
        // refused with a toast and clears what was typed.
        size_t typed = std::strlen(app->prompt_typed);
        if (typed == 0) {
            app->prompt_typed[0] = static_cast<char>('0' + d);
            app->prompt_typed[1] = '\0';
            // The first digit also moves the highlight to it.
            app->prompt_sel = d;
        } else if (typed == 1) {
            int v = (app->prompt_typed[0] - '0') * 10 + d;
            if (v > 19) {
                quav_toast(app, "Register out of range (00–19)", 1500);
                app->prompt_typed[0] = '\0';
            } else {
                complete_arg_prompt(app, v);
            }
        }
    } else if (ks == TOVUI_KEY_BACKSPACE) {
        size_t typed = std::strlen(app->prompt_typed);
        if (typed > 0) app->prompt_typed[typed - 1] = '\0';
    } else if (ks == TOVUI_KEY_LEFT || ks == TOVUI_KEY_RIGHT || ks == TOVUI_KEY_UP || ks == TOVUI_KEY_DOWN) {
        // Left and right step by one, up and down by five. The double modulo keeps negatives in
        // range: selection 2 moved up among 10 choices gives (2 − 5) % 10 = −3, then + 10 = 7,
        // then % 10 = 7.
        int step = ks == TOVUI_KEY_LEFT ? -1 : ks == TOVUI_KEY_RIGHT ? 1 : ks == TOVUI_KEY_UP ? -5 : 5;
        app->prompt_sel = ((app->prompt_sel + step) % choices + choices) % choices;
    } else if (ks == TOVUI_KEY_RETURN) {
        // Return takes the typed digits if there are any, else the highlight, clamped to
        // 0..choices − 1.
        int v = app->prompt_typed[0] ? std::atoi(app->prompt_typed) : app->prompt_sel;
        complete_arg_prompt(app, v < 0 ? 0 : v >= choices ? choices - 1 : v);
    }
    tovui_request_redraw(app->win);
}

void modal_key(quav_app* app, uint32_t ks, bool ctrl, const char* text) {
    switch (app->modal) {
        // Returns early because arg_prompt_key redraws on its own.
        case quav_modal_kind::MODAL_ARG: arg_prompt_key(app, ks); return;
        case quav_modal_kind::MODAL_DISP:
            if (ks == TOVUI_KEY_RETURN || ks == TOVUI_KEY_ESCAPE) {
                close_modal(app);
            } else if (int d = digit_of(ks); d >= 0) {
                // A digit sets the digit count and leaves the dialog open. NORM becomes FIX, other
                // modes keep theirs, and the state is saved at once.
                app->model.digits = d;
                if (app->model.disp_mode == quav_disp_mode::QUAV_NORM) app->model.disp_mode = quav_disp_mode::QUAV_FIX;
                save_quav_state(app);
            }
            break;
        case quav_modal_kind::MODAL_FUNCS:
            if (ks == TOVUI_KEY_ESCAPE) {
                close_modal(app);
                // Closing the browser also drops focus, so later keys reach the main rules.
                app->focus = quav_focus::FOCUS_NONE;
            } else if (ks == TOVUI_KEY_UP || ks == TOVUI_KEY_DOWN) {
                move_list_cursor(app, quav_list::LIST_FUNCS, ks == TOVUI_KEY_UP ? -1 : 1);
            } else if (ks == TOVUI_KEY_RETURN) {
                // Picks HIT_FUNC_ADD when prompt_insert is set, else HIT_FUNC_EXEC, for the
                // highlighted row.
                execute_hit(app->win, app,
                            app->prompt_insert ? quav_hit_kind::HIT_FUNC_ADD : quav_hit_kind::HIT_FUNC_EXEC, 0);
            } else {
                edit_search(app, ks, ctrl, text);
            }
            break;
        case quav_modal_kind::MODAL_SAVE:
            if (ks == TOVUI_KEY_ESCAPE) {
                close_modal(app);
                app->focus = quav_focus::FOCUS_NONE;
            } else if (ks == TOVUI_KEY_RETURN) {
                commit_save_title_modal(app);
            } else if (ks == TOVUI_KEY_BACKSPACE || ks == TOVUI_KEY_DELETE) {
                // The title is edited like the search field but needs no filter rebuild.
                tovui_utf8_pop_char(app->save_title);
            } else if (ctrl && (ks == 'u' || ks == 'U')) {
                app->save_title[0] = '\0';
            } else if (!ctrl && text) {
                append_utf8_filtered(app->save_title, sizeof app->save_title, text, false);
            }
            break;
        case quav_modal_kind::MODAL_CONFIRM:
            // A confirmation reacts only to Escape and Return; other keys are swallowed.
            if (ks == TOVUI_KEY_ESCAPE) close_modal(app);
            else if (ks == TOVUI_KEY_RETURN) execute_hit(app->win, app, quav_hit_kind::HIT_CONFIRM_OK, 0);
            break;
        default: break;
    }
    tovui_request_redraw(app->win);
}

// Returns true whenever a field has focus, so even unhandled keys never reach the calculator.
bool focused_field_key(quav_app* app, uint32_t ks, bool ctrl, const char* text) {
    if (app->focus == quav_focus::FOCUS_NUM_FIELD) {
        if (ks == TOVUI_KEY_ESCAPE) {
            app->focus = quav_focus::FOCUS_NONE;
        } else if (ks == TOVUI_KEY_RETURN) {
            execute_hit(app->win, app, quav_hit_kind::HIT_PRGM_ADD_NUM, 0);
        } else if (ks == TOVUI_KEY_BACKSPACE) {
            // Backspace here trims one byte, where the search and title fields pop a whole UTF-8
            // character.
            size_t len = std::strlen(app->num_field);
            if (len) app->num_field[len - 1] = '\0';
        } else if (ctrl && (ks == 'u' || ks == 'U')) {
            app->num_field[0] = '\0';
        } else if (!ctrl && text) {
            // The number field passes true as the last argument of append_utf8_filtered; the
            // search and title fields pass false.
            append_utf8_filtered(app->num_field, sizeof app->num_field, text, true);
        }
        tovui_request_redraw(app->win);
        return true;
    }
    if (app->focus == quav_focus::FOCUS_FUNC_SEARCH) {
        if (ks == TOVUI_KEY_ESCAPE) {
            app->focus = quav_focus::FOCUS_NONE;
            tovui_request_redraw(app->win);
        } else if (ks == TOVUI_KEY_UP || ks == TOVUI_KEY_DOWN) {
            move_list_cursor(app, quav_list::LIST_FUNCS, ks == TOVUI_KEY_UP ? -1 : 1);
        } else if (ks == TOVUI_KEY_RETURN) {
            execute_hit(app->win, app, quav_hit_kind::HIT_FUNC_EXEC, 0);
        } else {
            edit_search(app, ks, ctrl, text);
        }
        return true;
    }
    return false;
}

// The list of the pane on screen, quav_list::LIST_NONE on the calculator or functions.
quav_list pane_list(const quav_app* app) {
    // Wide tabs 0 to 2 and compact tabs 1 to 3 map to list values 1 to 3; anything else, such as
    // compact tab 0, gives LIST_NONE. For example, compact tab 2 becomes tab 1 and list value 2.
    int tab = app->wide ? app->wide_tab : app->compact_tab - 1;
    return tab >= 0 && tab <= 2 ? static_cast<quav_list>(tab + 1) : quav_list::LIST_NONE;
}

struct char_op {
    char c;
    quav_opcode op;
};

// Operator keys are matched by character, so a symbol that arrives only as text still works.
const char_op kOperatorKeys[] = {
    {'+', quav_opcode::OP_ADD}, {'-', quav_opcode::OP_SUB},  {'*', quav_opcode::OP_MUL}, {'/', quav_opcode::OP_DIV},
    {'^', quav_opcode::OP_POW}, {'!', quav_opcode::OP_FACT}, {'%', quav_opcode::OP_PCT},
};

// Letters are matched against the keysym itself, so case matters: upper case picks ASIN, ACOS,
// ATAN, LOG10 and x² over their lower-case partners.
const char_op kLetterKeys[] = {
    {'C', quav_opcode::OP_ACOS},  {'c', quav_opcode::OP_COS},   {'S', quav_opcode::OP_ASIN},
    {'s', quav_opcode::OP_SIN},   {'T', quav_opcode::OP_ATAN},  {'t', quav_opcode::OP_TAN},
    {'L', quav_opcode::OP_LOG10}, {'l', quav_opcode::OP_LN},    {'Q', quav_opcode::OP_SQ},
    {'q', quav_opcode::OP_SQRT},  {'R', quav_opcode::OP_RUP},   {'r', quav_opcode::OP_RDN},
    {'I', quav_opcode::OP_INV},   {'i', quav_opcode::OP_INV},   {'P', quav_opcode::OP_PI},
    {'p', quav_opcode::OP_PI},    {'U', quav_opcode::OP_LASTX}, {'u', quav_opcode::OP_LASTX},
    {'W', quav_opcode::OP_SWAP},  {'w', quav_opcode::OP_SWAP},
};

// Number-entry keys clear a pending f or g shift and edit the entry directly. Other keys go
// through dispatch_calc_step as one step.
void calculator_key(quav_app* app, uint32_t ks, const char* text) {
    quav_state& m = app->model;
    int d = digit_of(ks);
    char c = char_of(ks, text);
    if (d >= 0) {
        app->shift = quav_shift::SHIFT_NONE;
        orven_quav_input_digit(&m, d);
    } else if (ks == '.' || ks == ',' || ks == TOVUI_KEY_KP_DECIMAL || ks == TOVUI_KEY_KP_SEPARATOR) {
        app->shift = quav_shift::SHIFT_NONE;
        orven_quav_input_point(&m);
    } else if (ks == TOVUI_KEY_BACKSPACE) {
        app->shift = quav_shift::SHIFT_NONE;
        orven_quav_input_backspace(&m);
        // Backspace saves the state at once, unlike a digit or a point.
        save_quav_state(app);
    } else if (ks == TOVUI_KEY_DELETE) {
        // Delete clears x; Return and space press ENTER.
        dispatch_calc_step(app, quav_opcode::OP_CLX, 0);
    } else if (ks == TOVUI_KEY_RETURN || ks == ' ') {
        dispatch_calc_step(app, quav_opcode::OP_ENTER, 0);
    } else if (ks == TOVUI_KEY_KP_ADD || ks == TOVUI_KEY_KP_SUBTRACT || ks == TOVUI_KEY_KP_MULTIPLY ||
               ks == TOVUI_KEY_KP_DIVIDE) {
        dispatch_calc_step(app,
                           ks == TOVUI_KEY_KP_ADD        ? quav_opcode::OP_ADD
                           : ks == TOVUI_KEY_KP_SUBTRACT ? quav_opcode::OP_SUB
                           : ks == TOVUI_KEY_KP_MULTIPLY ? quav_opcode::OP_MUL
                                                         : quav_opcode::OP_DIV,
                           0);
    } else if (c == 'E' || c == 'e') {
        app->shift = quav_shift::SHIFT_NONE;
        orven_quav_input_eex(&m);
    } else if (c == 'N' || c == 'n' || c == '_' || ks == fkey(9)) {
        app->shift = quav_shift::SHIFT_NONE;
        // During entry, the sign change applies to the typed number; otherwise CHS runs as a step.
        if (m.entry_active) {
            orven_quav_input_chs(&m);
            save_quav_state(app);
        } else {
            dispatch_calc_step(app, quav_opcode::OP_CHS, 0);
        }
    } else {
        for (const char_op& k : kOperatorKeys)
            if (c == k.c) return dispatch_calc_step(app, k.op, 0);
        for (const char_op& k : kLetterKeys)
            if (ks == static_cast<uint32_t>(static_cast<unsigned char>(k.c))) return dispatch_calc_step(app, k.op, 0);
        // An unknown key returns without a redraw.
        return;
    }
    tovui_request_redraw(app->win);
}

// A Ctrl character key is handled first and stops there. Then come Tab, the function keys, list
// navigation, compact-pane keys and Escape; everything else goes to calculator_key.
void main_key(quav_app* app, uint32_t ks, uint32_t state, const char* text) {
    const bool ctrl = state & TOVUI_MOD_CONTROL;
    quav_state& m = app->model;
    char c = char_of(ks, text);
    // Ctrl+F opens the browser, Ctrl+1 to Ctrl+4 pick tabs 0 to 3, and any other Ctrl character is
    // swallowed.
    if (ctrl && is_char_key(ks)) {
        if (ks == 'f' || ks == 'F') open_browser(app, false);
        else if (ks >= '1' && ks <= '4') select_tab(app, static_cast<int>(ks - '1'));
        tovui_request_redraw(app->win);
        return;
    }
    if (ks == TOVUI_KEY_TAB || ks == TOVUI_KEY_ISO_LEFT_TAB) {
        // Adding 3 modulo 4 steps back one tab: from tab 0, Shift+Tab gives (0 + 3) % 4 = 3.
        bool back = ks == TOVUI_KEY_ISO_LEFT_TAB || (state & TOVUI_MOD_SHIFT);
        int cur = app->wide ? app->wide_tab : app->compact_tab;
        select_tab(app, (cur + (back ? 3 : 1)) % 4);
        return;
    }
    if (c == '?' || ks == fkey(1)) {
        open_browser(app, false);
    } else if (ks == fkey(2) || c == 'F' || c == 'f') {
        trigger_key_slot(app, quav_key_kind::KEY_F, quav_opcode::OP_NOP, 0);
    } else if (ks == fkey(3) || c == 'G' || c == 'g') {
        trigger_key_slot(app, quav_key_kind::KEY_G, quav_opcode::OP_NOP, 0);
    } else if (ks == fkey(4)) {
        execute_hit(app->win, app, quav_hit_kind::HIT_ANGLE_MODE, 0);
    } else if (ks == fkey(5)) {
        start_or_toggle_vm(app);
    } else if (ks == fkey(6)) {
        step_vm_once(app);
    } else if ((ks == TOVUI_KEY_UP || ks == TOVUI_KEY_DOWN) && pane_list(app) != quav_list::LIST_NONE) {
        move_list_cursor(app, pane_list(app), ks == TOVUI_KEY_UP ? -1 : 1);
    } else if (!app->wide && app->compact_tab > 0 && ks == TOVUI_KEY_RETURN) {
        // On compact tab 1, HIT_PRGM_ADD_OP is chosen when prgm_cursor equals step_count, else
        // HIT_PRGM_SET_PC. Tab 2 gives HIT_REG_RCL and tab 3 HIT_FILE_LOAD.
        quav_hit_kind hit = app->compact_tab == 1
                                ? (app->prgm_cursor == m.step_count ? quav_hit_kind::HIT_PRGM_ADD_OP
                                                                    : quav_hit_kind::HIT_PRGM_SET_PC)
                            : app->compact_tab == 2 ? quav_hit_kind::HIT_REG_RCL
                                                    : quav_hit_kind::HIT_FILE_LOAD;
        execute_hit(app->win, app, hit, 0);
    } else if (!app->wide && app->compact_tab == 1 && (ks == TOVUI_KEY_BACKSPACE || ks == TOVUI_KEY_DELETE)) {
        execute_hit(app->win, app, quav_hit_kind::HIT_PRGM_DEL, 0);
    } else if (ks == TOVUI_KEY_ESCAPE) {
        // Escape undoes one layer at a time: first a pending shift, then the entry, and only when
        // there is neither does it save and quit.
        if (app->shift != quav_shift::SHIFT_NONE) {
            app->shift = quav_shift::SHIFT_NONE;
        } else if (m.entry_active) {
            orven_quav_cancel_entry(&m);
        } else {
            save_quav_state(app);
            tovui_quit(app->win, 0);
        }
        tovui_request_redraw(app->win);
    } else {
        // Returns here because calculator_key redraws itself when it handles the key.
        calculator_key(app, ks, text);
        return;
    }
    tovui_request_redraw(app->win);
}

}  // namespace

void on_key(tovui_window* win, uint32_t keysym, uint32_t state, const char* text, void* ctx) {
    quav_app* app = static_cast<quav_app*>(ctx);
    // Keypad Enter counts as Return in every rule below.
    const uint32_t ks = keysym == TOVUI_KEY_KP_ENTER ? uint32_t{TOVUI_KEY_RETURN} : keysym;
    const bool ctrl = state & TOVUI_MOD_CONTROL;
    // Ctrl+Q saves and quits ahead of every other rule, even while a program runs.
    if (ctrl && (ks == 'q' || ks == 'Q')) {
        save_quav_state(app);
        tovui_quit(win, 0);
        return;
    }
    // While a program runs, only Escape, F5, space and Return do anything, and each of them stops
    // it; every other key is dropped.
    if (app->model.running) {
        if (ks == TOVUI_KEY_ESCAPE || ks == fkey(5) || ks == ' ' || ks == TOVUI_KEY_RETURN) stop_vm(app, true);
        return;
    }
    // The clipboard and file shortcuts work even over an open dialog or a focused field.
    if (ctrl) {
        if (ks == 'c' || ks == 'C') return copy_x_action(app);
        if (ks == 'v' || ks == 'V') return paste_x_action(app);
        if (ks == 'o' || ks == 'O') return open_native_open_dialog(app);
        if (ks == 's' || ks == 'S') return open_native_save_dialog(app);
    }
    // A dialog takes keys before a focused field, and a focused field takes them before the main
    // rules.
    if (app->modal != quav_modal_kind::MODAL_NONE) return modal_key(app, ks, ctrl, text);
    if (focused_field_key(app, ks, ctrl, text)) return;
    main_key(app, ks, state, text);
}

}  // namespace quav
