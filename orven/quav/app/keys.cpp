// The keyboard: rules tried in order, from quitting down to calculator keys.
#include <cstdlib>
#include <cstring>

#include "orven/quav/app/app.h"
#include "orven/quav/core/entry.h"
#include "orven/quav/core/op_table.h"
#include "orven/quav/app/text_field.h"

namespace quav {

namespace {

enum : uint32_t {
    K_BACKSPACE = 0xff08, K_TAB = 0xff09, K_RETURN = 0xff0d, K_ESCAPE = 0xff1b, K_DELETE = 0xffff,
    K_LEFT = 0xff51, K_UP = 0xff52, K_RIGHT = 0xff53, K_DOWN = 0xff54, K_KP_ENTER = 0xff8d,
    K_KP_MULTIPLY = 0xffaa, K_KP_ADD = 0xffab, K_KP_SUBTRACT = 0xffad, K_KP_DECIMAL = 0xffae,
    K_KP_DIVIDE = 0xffaf, K_KP_0 = 0xffb0, K_KP_9 = 0xffb9, K_F1 = 0xffbe, K_ISO_LEFT_TAB = 0xfe20
};

constexpr uint32_t kControl = 4;

uint32_t fkey(int n) { return K_F1 + static_cast<uint32_t>(n - 1); }

// 0..9 for a digit key of the main row or the keypad, else -1.
int digit_of(uint32_t ks) {
    if (ks >= '0' && ks <= '9') return static_cast<int>(ks - '0');
    if (ks >= K_KP_0 && ks <= K_KP_9) return static_cast<int>(ks - K_KP_0);
    return -1;
}

// The character of a key: the keysym when it is one, else a one-byte text.
char char_of(uint32_t ks, const char* text) {
    if (ks >= 0x20 && ks < 0x7f) return static_cast<char>(ks);
    if (text && text[0] && !text[1] && static_cast<unsigned char>(text[0]) < 0x7f) return text[0];
    return 0;
}

bool is_char_key(uint32_t ks) { return ks < 0x100; }

void edit_search(quav_app* app, uint32_t ks, bool ctrl, const char* text) {
    if (ks == K_BACKSPACE || ks == K_DELETE) {
        tovui_utf8_pop_char(app->func_search);
    } else if (ctrl && (ks == 'u' || ks == 'U')) {
        app->func_search[0] = '\0';
    } else if (!ctrl && text && *text) {
        append_utf8_filtered(app->func_search, sizeof app->func_search, text, false);
    } else {
        return;
    }
    rebuild_func_filter(app);
    tovui_request_redraw(app->win);
}

void arg_prompt_key(quav_app* app, uint32_t ks) {
    const int choices = app->prompt_kind == ARG_REG ? QUAV_REGS : 10;
    int d = digit_of(ks);
    if (ks == K_ESCAPE) {
        close_modal(app);
    } else if (d >= 0 && app->prompt_kind != ARG_REG) {
        complete_arg_prompt(app, d);
    } else if (d >= 0) {
        size_t typed = std::strlen(app->prompt_typed);
        if (typed == 0) {
            app->prompt_typed[0] = static_cast<char>('0' + d);
            app->prompt_typed[1] = '\0';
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
    } else if (ks == K_BACKSPACE) {
        size_t typed = std::strlen(app->prompt_typed);
        if (typed > 0) app->prompt_typed[typed - 1] = '\0';
    } else if (ks == K_LEFT || ks == K_RIGHT || ks == K_UP || ks == K_DOWN) {
        int step = ks == K_LEFT ? -1 : ks == K_RIGHT ? 1 : ks == K_UP ? -5 : 5;
        app->prompt_sel = ((app->prompt_sel + step) % choices + choices) % choices;
    } else if (ks == K_RETURN) {
        int v = app->prompt_typed[0] ? std::atoi(app->prompt_typed) : app->prompt_sel;
        complete_arg_prompt(app, v < 0 ? 0 : v >= choices ? choices - 1 : v);
    }
    tovui_request_redraw(app->win);
}

void modal_key(quav_app* app, uint32_t ks, bool ctrl, const char* text) {
    switch (app->modal) {
        case MODAL_ARG: arg_prompt_key(app, ks); return;
        case MODAL_DISP:
            if (ks == K_RETURN || ks == K_ESCAPE) {
                close_modal(app);
            } else if (int d = digit_of(ks); d >= 0) {
                app->model.digits = d;
                if (app->model.disp_mode == QUAV_NORM) app->model.disp_mode = QUAV_FIX;
                save_quav_state(app);
            }
            break;
        case MODAL_FUNCS:
            if (ks == K_ESCAPE) {
                close_modal(app);
                app->focus = FOCUS_NONE;
            } else if (ks == K_UP || ks == K_DOWN) {
                move_list_cursor(app, LIST_FUNCS, ks == K_UP ? -1 : 1);
            } else if (ks == K_RETURN) {
                execute_hit(app->win, app, app->prompt_insert ? HIT_FUNC_ADD : HIT_FUNC_EXEC, 0);
            } else {
                edit_search(app, ks, ctrl, text);
            }
            break;
        case MODAL_SAVE:
            if (ks == K_ESCAPE) {
                close_modal(app);
                app->focus = FOCUS_NONE;
            } else if (ks == K_RETURN) {
                commit_save_title_modal(app);
            } else if (ks == K_BACKSPACE || ks == K_DELETE) {
                tovui_utf8_pop_char(app->save_title);
            } else if (ctrl && (ks == 'u' || ks == 'U')) {
                app->save_title[0] = '\0';
            } else if (!ctrl && text) {
                append_utf8_filtered(app->save_title, sizeof app->save_title, text, false);
            }
            break;
        case MODAL_CONFIRM:
            if (ks == K_ESCAPE) close_modal(app);
            else if (ks == K_RETURN) execute_hit(app->win, app, HIT_CONFIRM_OK, 0);
            break;
        default: break;
    }
    tovui_request_redraw(app->win);
}

bool focused_field_key(quav_app* app, uint32_t ks, bool ctrl, const char* text) {
    if (app->focus == FOCUS_NUM_FIELD) {
        if (ks == K_ESCAPE) {
            app->focus = FOCUS_NONE;
        } else if (ks == K_RETURN) {
            execute_hit(app->win, app, HIT_PRGM_ADD_NUM, 0);
        } else if (ks == K_BACKSPACE) {
            size_t len = std::strlen(app->num_field);
            if (len) app->num_field[len - 1] = '\0';
        } else if (ctrl && (ks == 'u' || ks == 'U')) {
            app->num_field[0] = '\0';
        } else if (!ctrl && text) {
            append_utf8_filtered(app->num_field, sizeof app->num_field, text, true);
        }
        tovui_request_redraw(app->win);
        return true;
    }
    if (app->focus == FOCUS_FUNC_SEARCH) {
        if (ks == K_ESCAPE) {
            app->focus = FOCUS_NONE;
            tovui_request_redraw(app->win);
        } else if (ks == K_UP || ks == K_DOWN) {
            move_list_cursor(app, LIST_FUNCS, ks == K_UP ? -1 : 1);
        } else if (ks == K_RETURN) {
            execute_hit(app->win, app, HIT_FUNC_EXEC, 0);
        } else {
            edit_search(app, ks, ctrl, text);
        }
        return true;
    }
    return false;
}

// The list of the pane on screen, LIST_NONE on the calculator or functions.
quav_list pane_list(const quav_app* app) {
    int tab = app->wide ? app->wide_tab : app->compact_tab - 1;
    return tab >= 0 && tab <= 2 ? static_cast<quav_list>(tab + 1) : LIST_NONE;
}

struct char_op {
    char c;
    quav_opcode op;
};

const char_op kOperatorKeys[] = {
    {'+', OP_ADD}, {'-', OP_SUB}, {'*', OP_MUL}, {'/', OP_DIV}, {'^', OP_POW}, {'!', OP_FACT}, {'%', OP_PCT},
};

const char_op kLetterKeys[] = {
    {'C', OP_ACOS}, {'c', OP_COS},   {'S', OP_ASIN},  {'s', OP_SIN},   {'T', OP_ATAN},  {'t', OP_TAN},
    {'L', OP_LOG10}, {'l', OP_LN},   {'Q', OP_SQ},    {'q', OP_SQRT},  {'R', OP_RUP},   {'r', OP_RDN},
    {'I', OP_INV},  {'i', OP_INV},   {'P', OP_PI},    {'p', OP_PI},    {'U', OP_LASTX}, {'u', OP_LASTX},
    {'W', OP_SWAP}, {'w', OP_SWAP},
};

void calculator_key(quav_app* app, uint32_t ks, const char* text) {
    quav_state& m = app->model;
    int d = digit_of(ks);
    char c = char_of(ks, text);
    if (d >= 0) {
        app->shift = quav_shift::none;
        orven_quav_input_digit(&m, d);
    } else if (ks == '.' || ks == ',' || ks == K_KP_DECIMAL) {
        app->shift = quav_shift::none;
        orven_quav_input_point(&m);
    } else if (ks == K_BACKSPACE) {
        app->shift = quav_shift::none;
        orven_quav_input_backspace(&m);
        save_quav_state(app);
    } else if (ks == K_DELETE) {
        dispatch_calc_step(app, OP_CLX, 0);
    } else if (ks == K_RETURN || ks == ' ') {
        dispatch_calc_step(app, OP_ENTER, 0);
    } else if (ks == K_KP_ADD || ks == K_KP_SUBTRACT || ks == K_KP_MULTIPLY || ks == K_KP_DIVIDE) {
        dispatch_calc_step(app, ks == K_KP_ADD ? OP_ADD : ks == K_KP_SUBTRACT ? OP_SUB
                                : ks == K_KP_MULTIPLY ? OP_MUL : OP_DIV, 0);
    } else if (c == 'E' || c == 'e') {
        app->shift = quav_shift::none;
        orven_quav_input_eex(&m);
    } else if (c == 'N' || c == 'n' || c == '_' || ks == fkey(9)) {
        app->shift = quav_shift::none;
        if (m.entry_active) {
            orven_quav_input_chs(&m);
            save_quav_state(app);
        } else {
            dispatch_calc_step(app, OP_CHS, 0);
        }
    } else {
        for (const char_op& k : kOperatorKeys)
            if (c == k.c) return dispatch_calc_step(app, k.op, 0);
        for (const char_op& k : kLetterKeys)
            if (ks == static_cast<uint32_t>(static_cast<unsigned char>(k.c))) return dispatch_calc_step(app, k.op, 0);
        return;
    }
    tovui_request_redraw(app->win);
}

void main_key(quav_app* app, uint32_t ks, uint32_t state, const char* text) {
    const bool ctrl = state & kControl;
    quav_state& m = app->model;
    char c = char_of(ks, text);
    if (ctrl && is_char_key(ks)) {
        if (ks == 'f' || ks == 'F') open_browser(app, false);
        else if (ks >= '1' && ks <= '4') select_tab(app, static_cast<int>(ks - '1'));
        tovui_request_redraw(app->win);
        return;
    }
    if (ks == K_TAB || ks == K_ISO_LEFT_TAB) {
        bool back = ks == K_ISO_LEFT_TAB || (state & 1);
        int cur = app->wide ? app->wide_tab : app->compact_tab;
        select_tab(app, (cur + (back ? 3 : 1)) % 4);
        return;
    }
    if (c == '?' || ks == fkey(1)) {
        open_browser(app, false);
    } else if (ks == fkey(2) || c == 'F' || c == 'f') {
        trigger_key_slot(app, KEY_F, OP_NOP, 0);
    } else if (ks == fkey(3) || c == 'G' || c == 'g') {
        trigger_key_slot(app, KEY_G, OP_NOP, 0);
    } else if (ks == fkey(4)) {
        execute_hit(app->win, app, HIT_ANGLE_MODE, 0);
    } else if (ks == fkey(5)) {
        start_or_toggle_vm(app);
    } else if (ks == fkey(6)) {
        step_vm_once(app);
    } else if ((ks == K_UP || ks == K_DOWN) && pane_list(app) != LIST_NONE) {
        move_list_cursor(app, pane_list(app), ks == K_UP ? -1 : 1);
    } else if (!app->wide && app->compact_tab > 0 && ks == K_RETURN) {
        quav_hit_kind hit = app->compact_tab == 1
                                ? (app->prgm_cursor == m.step_count ? HIT_PRGM_ADD_OP : HIT_PRGM_SET_PC)
                            : app->compact_tab == 2 ? HIT_REG_RCL
                                                    : HIT_FILE_LOAD;
        execute_hit(app->win, app, hit, 0);
    } else if (!app->wide && app->compact_tab == 1 && (ks == K_BACKSPACE || ks == K_DELETE)) {
        execute_hit(app->win, app, HIT_PRGM_DEL, 0);
    } else if (ks == K_ESCAPE) {
        if (app->shift != quav_shift::none) {
            app->shift = quav_shift::none;
        } else if (m.entry_active) {
            orven_quav_cancel_entry(&m);
        } else {
            save_quav_state(app);
            tovui_quit(app->win, 0);
        }
        tovui_request_redraw(app->win);
    } else {
        calculator_key(app, ks, text);
        return;
    }
    tovui_request_redraw(app->win);
}

}  // namespace

void on_key(tovui_window* win, uint32_t keysym, uint32_t state, const char* text, void* ctx) {
    quav_app* app = static_cast<quav_app*>(ctx);
    const uint32_t ks = keysym == K_KP_ENTER ? K_RETURN : keysym;
    const bool ctrl = state & kControl;
    if (ctrl && (ks == 'q' || ks == 'Q')) {
        save_quav_state(app);
        tovui_quit(win, 0);
        return;
    }
    if (app->model.running) {
        if (ks == K_ESCAPE || ks == fkey(5) || ks == ' ' || ks == K_RETURN) stop_vm(app, true);
        return;
    }
    if (ctrl) {
        if (ks == 'c' || ks == 'C') return copy_x_action(app);
        if (ks == 'v' || ks == 'V') return paste_x_action(app);
        if (ks == 'o' || ks == 'O') return open_native_open_dialog(app);
        if (ks == 's' || ks == 'S') return open_native_save_dialog(app);
    }
    if (app->modal != MODAL_NONE) return modal_key(app, ks, ctrl, text);
    if (focused_field_key(app, ks, ctrl, text)) return;
    main_key(app, ks, state, text);
}

}  // namespace quav
