// What keys, keypad slots and clickable areas do.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>

#include "base/text.h"
#include "orven/quav/app/app.h"
#include "orven/quav/core/entry.h"
#include "orven/quav/core/exec.h"
#include "orven/quav/core/number_format.h"
#include "orven/quav/core/op_table.h"
#include "orven/quav/core/text.h"
#include "orven/quav/files/state_file.h"
#include "orven/quav/app/text_field.h"

namespace quav {

// The text is translated with tovui_tr before it is shown.
void quav_toast(quav_app* app, const char* text, int ms) { tovui_show_toast(app->win, tovui_tr(text), ms); }

void save_quav_state(quav_app* app) {
    // An empty state_path means there is nowhere to save, so nothing is written.
    if (app->state_path[0]) orven_quav_save_state(&app->model, app->state_path);
}

// The state argument is not used; only the mode and digits decide the text.
void format_value(const quav_state&, quav_disp_mode mode, int digits, char* buf, size_t size, double v) {
    orven_quav_format_number(mode, digits, buf, size, v);
}

bool program_list_visible(const quav_app* app) {
    // The program list is wide tab 0 or compact tab 1.
    return app->wide ? app->wide_tab == 0 : app->compact_tab == 1;
}

// ------------------------------------------------------------------ lists

namespace {

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

int prgm_rows_total(const quav_app* app) {
    // Counts one row past the last step, which the cursor can select, unless the program is full.
    // Five steps give 6 rows; QUAV_MAX_STEPS steps give QUAV_MAX_STEPS rows.
    return app->model.step_count < QUAV_MAX_STEPS ? app->model.step_count + 1 : QUAV_MAX_STEPS;
}

// Moves scroll so that cursor is visible, then keeps it inside the list.
void follow_cursor(int cursor, int& scroll, int rows, int visible) {
    // Example: cursor 10, scroll 2, visible 6, rows 20 gives scroll 5, which puts the cursor on
    // the last visible row. The clamp keeps scroll in 0..rows-visible, or at 0 when all rows fit.
    if (cursor < scroll) scroll = cursor;
    if (cursor >= scroll + visible) scroll = cursor - visible + 1;
    scroll = clamp(scroll, 0, rows > visible ? rows - visible : 0);
}

// Points at one list's scroll field together with its row count and visible rows, so the scrolling
// code works on any list.
struct list_view {
    int* scroll;
    int rows;
    int visible;
};

list_view view_of(quav_app* app, quav_list list) {
    switch (list) {
        case quav_list::LIST_PRGM:
            // A visible count of 0 or less means the layout has not measured the list yet, so a
            // fixed default is used.
            return {&app->prgm_scroll, prgm_rows_total(app), app->prgm_rows > 0 ? app->prgm_rows : 6};
        case quav_list::LIST_REGS: return {&app->reg_scroll, QUAV_REGS, app->reg_rows > 0 ? app->reg_rows : 6};
        case quav_list::LIST_FILES:
            return {&app->file_scroll, app->file_count, app->file_rows > 0 ? app->file_rows : 5};
        case quav_list::LIST_FUNCS:
            return {&app->func_scroll, app->func_count, app->func_rows > 0 ? app->func_rows : 6};
        // Lists without a view get a null scroll pointer, which scroll_list_by checks before use.
        default: return {nullptr, 0, 1};
    }
}

// The right and bottom edges are outside the rectangle.
bool inside(const tovui_rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

}  // namespace

void sync_prgm_scroll(quav_app* app) {
    list_view v = view_of(app, quav_list::LIST_PRGM);
    // The cursor may sit on the extra row past the last step.
    app->prgm_cursor = clamp(app->prgm_cursor, 0, v.rows - 1);
    follow_cursor(app->prgm_cursor, app->prgm_scroll, v.rows, v.visible);
}

void sync_file_scroll(quav_app* app) {
    // An empty list resets cursor and scroll, since clamping to rows-1 would give -1.
    if (app->file_count <= 0) {
        app->file_cursor = app->file_scroll = 0;
        return;
    }
    list_view v = view_of(app, quav_list::LIST_FILES);
    app->file_cursor = clamp(app->file_cursor, 0, v.rows - 1);
    follow_cursor(app->file_cursor, app->file_scroll, v.rows, v.visible);
}

void sync_func_scroll(quav_app* app) {
    if (app->func_count <= 0) {
        app->func_cursor = app->func_scroll = 0;
        return;
    }
    list_view v = view_of(app, quav_list::LIST_FUNCS);
    app->func_cursor = clamp(app->func_cursor, 0, v.rows - 1);
    follow_cursor(app->func_cursor, app->func_scroll, v.rows, v.visible);
}

static void sync_reg_scroll(quav_app* app) {
    list_view v = view_of(app, quav_list::LIST_REGS);
    app->reg_sel = clamp(app->reg_sel, 0, QUAV_REGS - 1);
    follow_cursor(app->reg_sel, app->reg_scroll, v.rows, v.visible);
}

// Scrolls without moving the cursor, and stops at the same bounds as follow_cursor.
void scroll_list_by(quav_app* app, quav_list list, int rows) {
    list_view v = view_of(app, list);
    if (!v.scroll) return;
    *v.scroll = clamp(*v.scroll + rows, 0, v.rows > v.visible ? v.rows - v.visible : 0);
}

quav_list list_at_point(quav_app* app, int x, int y) {
    // While the function browser dialog is open, only its list area counts, and any other dialog
    // blocks all lists.
    if (app->modal == quav_modal_kind::MODAL_FUNCS)
        return inside(app->list_rects[3], x, y) ? quav_list::LIST_FUNCS : quav_list::LIST_NONE;
    if (app->modal != quav_modal_kind::MODAL_NONE) return quav_list::LIST_NONE;
    for (int i = 0; i < 4; ++i)
        if (inside(app->list_rects[i], x, y)) return static_cast<quav_list>(i + 1);
    return quav_list::LIST_NONE;
}

void refresh_files(quav_app* app) {
    // Rescans files and keeps the cursor on an existing entry; the scroll offset is left for
    // sync_file_scroll.
    app->file_count = orven_quav_scan_files(app->files);
    if (app->file_count <= 0) {
        app->file_cursor = app->file_scroll = 0;
    } else {
        app->file_cursor = clamp(app->file_cursor, 0, app->file_count - 1);
    }
}

void rebuild_func_filter(quav_app* app) {
    app->func_count = quav_filter_ops(app->func_category, app->func_search, app->func_list);
    // func_stack_room is reset whenever the filtered list changes.
    app->func_stack_room = 0;
    if (app->func_count > 0) {
        app->func_cursor = clamp(app->func_cursor, 0, app->func_count - 1);
        // Scroll is only pulled up to the cursor here; moving it down is left to sync_func_scroll.
        if (app->func_cursor < app->func_scroll) app->func_scroll = app->func_cursor;
    } else {
        app->func_cursor = app->func_scroll = 0;
    }
}

// ------------------------------------------------------------ operations

void dispatch_calc_step(quav_app* app, quav_opcode opcode, int arg) {
    quav_step step{};
    step.op = opcode;
    step.arg = arg;
    // Runs one step straight on the model, outside the program. A toast appears only when the step
    // fails and left an error text.
    quav_exec_result rc = orven_quav_exec_step(&app->model, &step, false);
    if (rc == quav_exec_result::QUAV_ERROR && app->model.error[0]) tovui_show_toast(app->win, app->model.error, 1800);
    app->shift = quav_shift::SHIFT_NONE;
    save_quav_state(app);
    tovui_request_redraw(app->win);
    // If the step started the program, any pause is cleared, the compact layout switches to tab 0,
    // and the runner timer starts.
    if (app->model.running) {
        app->pause_until_ms = 0;
        if (!app->wide) app->compact_tab = 0;
        start_runner_timer(app);
    }
}

void begin_op_or_prompt(quav_app* app, quav_opcode opcode, bool insert) {
    const quav_op_info* info = orven_quav_op_by_code(opcode);
    // Operations that take an argument open the argument dialog instead of running. Digit prompts
    // preselect the current digit count clamped to 0..9; all others preselect 0.
    if (info && info->arg_kind != quav_arg_kind::ARG_NONE) {
        app->prompt_op = opcode;
        app->prompt_kind = info->arg_kind;
        app->prompt_insert = insert;
        app->prompt_typed[0] = '\0';
        app->prompt_sel = info->arg_kind == quav_arg_kind::ARG_DIGIT ? clamp(app->model.digits, 0, 9) : 0;
        app->modal = quav_modal_kind::MODAL_ARG;
        app->shift = quav_shift::SHIFT_NONE;
        app->focus = quav_focus::FOCUS_NONE;
        tovui_request_redraw(app->win);
        return;
    }
    // Without an argument, the operation is inserted into the program or executed; OP_NOP is never
    // executed.
    if (insert) {
        quav_step step{};
        step.op = opcode;
        insert_prgm_step(app, step);
    } else if (opcode != quav_opcode::OP_NOP) {
        dispatch_calc_step(app, opcode, 0);
    }
}

void close_modal(quav_app* app) {
    app->modal = quav_modal_kind::MODAL_NONE;
    app->prompt_typed[0] = '\0';
    app->prompt_insert = false;
}

void complete_arg_prompt(quav_app* app, int value) {
    // Read before close_modal, which clears prompt_insert.
    const bool insert = app->prompt_insert;
    close_modal(app);
    if (insert) {
        quav_step step{};
        step.op = app->prompt_op;
        step.arg = value;
        insert_prgm_step(app, step);
    } else {
        dispatch_calc_step(app, app->prompt_op, value);
    }
    tovui_request_redraw(app->win);
}

void open_browser(quav_app* app, bool insert) {
    app->prompt_insert = insert;
    rebuild_func_filter(app);
    // The wide layout shows the browser as tab 3; the compact layout opens it as a dialog.
    if (app->wide) app->wide_tab = 3;
    else app->modal = quav_modal_kind::MODAL_FUNCS;
    app->focus = quav_focus::FOCUS_FUNC_SEARCH;
    app->shift = quav_shift::SHIFT_NONE;
}

void trigger_key_slot(quav_app* app, quav_key_kind kind, quav_opcode opcode, int digit) {
    quav_state& m = app->model;
    // f and g toggle their shift, and every other key clears it. Run, single step and operation
    // keys return without the final redraw.
    switch (kind) {
        case quav_key_kind::KEY_OP: begin_op_or_prompt(app, opcode, false); return;
        case quav_key_kind::KEY_F:
            app->shift = app->shift == quav_shift::SHIFT_F ? quav_shift::SHIFT_NONE : quav_shift::SHIFT_F;
            break;
        case quav_key_kind::KEY_G:
            app->shift = app->shift == quav_shift::SHIFT_G ? quav_shift::SHIFT_NONE : quav_shift::SHIFT_G;
            break;
        case quav_key_kind::KEY_DIGIT: app->shift = quav_shift::SHIFT_NONE; orven_quav_input_digit(&m, digit); break;
        case quav_key_kind::KEY_POINT: app->shift = quav_shift::SHIFT_NONE; orven_quav_input_point(&m); break;
        case quav_key_kind::KEY_EEX: app->shift = quav_shift::SHIFT_NONE; orven_quav_input_eex(&m); break;
        case quav_key_kind::KEY_BACKSPACE:
            app->shift = quav_shift::SHIFT_NONE;
            orven_quav_input_backspace(&m);
            // Backspace is the only entry key that saves state at once.
            save_quav_state(app);
            break;
        case quav_key_kind::KEY_BROWSER: open_browser(app, false); break;
        case quav_key_kind::KEY_RUN: app->shift = quav_shift::SHIFT_NONE; start_or_toggle_vm(app); return;
        case quav_key_kind::KEY_SST: app->shift = quav_shift::SHIFT_NONE; step_vm_once(app); return;
        default: break;
    }
    tovui_request_redraw(app->win);
}

void trigger_key(quav_app* app, int index) {
    if (index < 0 || index >= QUAV_KEYS) return;
    const quav_key_slot* slot = &KEYPAD[index][0];
    // The shifted layer is used only when that key defines one for the active shift; otherwise the
    // primary slot applies.
    if (app->shift == quav_shift::SHIFT_F && KEYPAD[index][1].kind != quav_key_kind::KEY_NONE) slot = &KEYPAD[index][1];
    else if (app->shift == quav_shift::SHIFT_G && KEYPAD[index][2].kind != quav_key_kind::KEY_NONE)
        slot = &KEYPAD[index][2];
    trigger_key_slot(app, slot->kind, slot->op, static_cast<int>(slot->digit));
}

void select_tab(quav_app* app, int tab) {
    app->focus = quav_focus::FOCUS_NONE;
    app->shift = quav_shift::SHIFT_NONE;
    // In the wide layout tab 2 refreshes the files and tab 3 rebuilds the functions with search
    // focus. In the compact layout tab 3 refreshes the files.
    tab = clamp(tab, 0, 3);
    if (app->wide) {
        app->wide_tab = tab;
        if (tab == 2) refresh_files(app);
        if (tab == 3) {
            rebuild_func_filter(app);
            app->focus = quav_focus::FOCUS_FUNC_SEARCH;
        }
    } else {
        app->compact_tab = tab;
        if (tab == 3) refresh_files(app);
    }
    tovui_request_redraw(app->win);
}

// ------------------------------------------------------------ clickable areas

namespace {

const quav_file_entry* file_under_cursor(quav_app* app) {
    // Gives null when the cursor is not on an existing file.
    if (app->file_cursor < 0 || app->file_cursor >= app->file_count) return nullptr;
    return &app->files[app->file_cursor];
}

void load_file_entry(quav_app* app, bool show_program) {
    const quav_file_entry* e = file_under_cursor(app);
    // An entry whose path did not fit has none: there is nothing to load.
    if (e && orven_quav_file_entry_usable(*e)) load_program_into_ui(app, e->path, show_program);
}

// Closing the browser dialog takes its search field off the screen; keys
// must not keep going to a field nobody sees.
void close_browser_dialog(quav_app* app) {
    // Focus stays only when the wide layout's tab 3 shows the same search field.
    if (app->modal == quav_modal_kind::MODAL_FUNCS && app->focus == quav_focus::FOCUS_FUNC_SEARCH &&
        !(app->wide && app->wide_tab == 3))
        app->focus = quav_focus::FOCUS_NONE;
    close_modal(app);
}

// The operation of a row of the function list, if the row exists.
std::optional<quav_opcode> func_op_at(quav_app* app, int row) {
    if (row < 0 || row >= app->func_count) return std::nullopt;
    // func_list holds indices into ORVEN_QUAV_OP_TABLE.
    return ORVEN_QUAV_OP_TABLE[app->func_list[row]].op;
}

void add_number_step(quav_app* app) {
    char text[32];
    base::copy_bounded(text, app->num_field);
    base::copy_bounded(text, base::trim(text));
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // strtod must consume the whole trimmed text and give a finite value. "1e3" passes, while
    // "12abc", an empty field and "1e999" (infinite) are rejected. The field is cleared only on
    // success.
    if (text[0] == '\0' || *end != '\0' || !std::isfinite(v)) {
        quav_toast(app, "Invalid number", 1500);
        return;
    }
    quav_step step{};
    step.op = quav_opcode::OP_NUM;
    step.value = quav_nz(v);
    base::copy_bounded(step.text, text);
    insert_prgm_step(app, step);
    app->num_field[0] = '\0';
}

void delete_prgm_step(quav_app* app) {
    quav_state& m = app->model;
    int at = app->prgm_cursor;
    // The cursor on the row past the last step deletes nothing.
    if (at < 0 || at >= m.step_count) return;
    for (int i = at; i + 1 < m.step_count; ++i) m.steps[i] = m.steps[i + 1];
    m.step_count -= 1;
    // Keeps pc within the program: with 5 steps and pc 5, a delete leaves 4 steps and pc 4.
    if (m.pc > m.step_count) m.pc = m.step_count;
    sync_prgm_scroll(app);
    save_quav_state(app);
}

void confirm_ok(quav_app* app) {
    quav_state& m = app->model;
    // The dialog is closed first, so a toast shown below appears without it.
    close_modal(app);
    switch (app->confirm_kind) {
        case quav_confirm_kind::CONFIRM_CLEAR_PROGRAM:
            m.step_count = m.pc = m.ret_depth = 0;
            m.running = m.paused = false;
            m.program_path[0] = m.description[0] = '\0';
            base::copy_bounded(m.title, "Untitled");
            app->prgm_cursor = app->prgm_scroll = 0;
            save_quav_state(app);
            quav_toast(app, "Program cleared", 1500);
            break;
        case quav_confirm_kind::CONFIRM_ZERO_REGS:
            for (double& r : m.regs) r = 0.0;
            save_quav_state(app);
            quav_toast(app, "All registers zeroed", 1500);
            break;
        case quav_confirm_kind::CONFIRM_DELETE_FILE: {
            const quav_file_entry* e = file_under_cursor(app);
            // Only user entries with a usable path are deleted. The list is rescanned and scrolled
            // either way.
            if (e && e->user && orven_quav_file_entry_usable(*e)) unlink(e->path);
            refresh_files(app);
            sync_file_scroll(app);
            break;
        }
        default: break;
    }
}

void copy_register(quav_app* app) {
    char text[96];
    // The register is formatted with the current display mode and digits, as on screen.
    format_value(app->model, app->model.disp_mode, app->model.digits, text, sizeof text,
                 app->model.regs[clamp(app->reg_sel, 0, QUAV_REGS - 1)]);
    quav_toast(app, copy_text_to_clipboard(text) ? "Copied to clipboard" : "No clipboard helper (xclip/xsel)", 1600);
}

}  // namespace

void execute_hit(tovui_window*, quav_app* app, quav_hit_kind kind, int index) {
    quav_state& m = app->model;
    switch (kind) {
        case quav_hit_kind::HIT_ANGLE_MODE:
            // Cycles DEG to RAD to GRAD and back to DEG by running the matching mode operation.
            dispatch_calc_step(app,
                               m.angle_mode == quav_angle_mode::QUAV_DEG   ? quav_opcode::OP_RAD
                               : m.angle_mode == quav_angle_mode::QUAV_RAD ? quav_opcode::OP_GRAD
                                                                           : quav_opcode::OP_DEG,
                               0);
            break;
        case quav_hit_kind::HIT_DISP_FORMAT:
            app->focus = quav_focus::FOCUS_NONE;
            if (app->modal == quav_modal_kind::MODAL_DISP) close_modal(app);
            else app->modal = quav_modal_kind::MODAL_DISP;
            break;
        case quav_hit_kind::HIT_RUN_STOP:
        case quav_hit_kind::HIT_PRGM_RUN: start_or_toggle_vm(app); break;
        case quav_hit_kind::HIT_COPY_X:
        case quav_hit_kind::HIT_LCD_X: copy_x_action(app); break;
        case quav_hit_kind::HIT_PASTE_X: paste_x_action(app); break;
        case quav_hit_kind::HIT_LCD_STACK:
            // Area 1 of the stack display swaps X and Y; any other area rolls down.
            dispatch_calc_step(app, index == 1 ? quav_opcode::OP_SWAP : quav_opcode::OP_RDN, 0);
            break;
        case quav_hit_kind::HIT_LCD_ERROR: m.error[0] = '\0'; break;
        case quav_hit_kind::HIT_KEY:
            app->focus = quav_focus::FOCUS_NONE;
            trigger_key(app, index);
            break;
        case quav_hit_kind::HIT_TAB: select_tab(app, index); break;
        case quav_hit_kind::HIT_PRGM_STEP: step_vm_once(app); break;
        case quav_hit_kind::HIT_PRGM_ADD_OP:
            app->prompt_insert = true;
            rebuild_func_filter(app);
            app->focus = quav_focus::FOCUS_FUNC_SEARCH;
            app->modal = quav_modal_kind::MODAL_FUNCS;
            app->shift = quav_shift::SHIFT_NONE;
            break;
        case quav_hit_kind::HIT_PRGM_DEL: delete_prgm_step(app); break;
        case quav_hit_kind::HIT_PRGM_SET_PC:
            if (m.step_count > 0) {
                m.pc = clamp(app->prgm_cursor, 0, m.step_count - 1);
                save_quav_state(app);
            }
            break;
        case quav_hit_kind::HIT_PRGM_CLEAR:
            if (m.step_count > 0) {
                app->confirm_kind = quav_confirm_kind::CONFIRM_CLEAR_PROGRAM;
                app->focus = quav_focus::FOCUS_NONE;
                app->modal = quav_modal_kind::MODAL_CONFIRM;
            }
            break;
        case quav_hit_kind::HIT_PRGM_NUM_FIELD: app->focus = quav_focus::FOCUS_NUM_FIELD; break;
        case quav_hit_kind::HIT_PRGM_ADD_NUM: add_number_step(app); break;
        case quav_hit_kind::HIT_PRGM_ROW:
            app->focus = quav_focus::FOCUS_NONE;
            // Index step_count is the extra row. A first click selects a row; a second click on
            // the same real step moves pc there.
            if (index < 0 || index > m.step_count) break;
            if (index != app->prgm_cursor) {
                app->prgm_cursor = index;
            } else if (index < m.step_count) {
                m.pc = index;
                save_quav_state(app);
            }
            break;
        case quav_hit_kind::HIT_STAT_ADD: dispatch_calc_step(app, quav_opcode::OP_SIG_ADD, 0); break;
        case quav_hit_kind::HIT_STAT_SUB: dispatch_calc_step(app, quav_opcode::OP_SIG_SUB, 0); break;
        case quav_hit_kind::HIT_STAT_MEAN: dispatch_calc_step(app, quav_opcode::OP_MEAN, 0); break;
        case quav_hit_kind::HIT_STAT_SDEV: dispatch_calc_step(app, quav_opcode::OP_SDEV, 0); break;
        case quav_hit_kind::HIT_STAT_LR: dispatch_calc_step(app, quav_opcode::OP_LR, 0); break;
        case quav_hit_kind::HIT_STAT_CLEAR: dispatch_calc_step(app, quav_opcode::OP_CLSIG, 0); break;
        case quav_hit_kind::HIT_REG_RCL: dispatch_calc_step(app, quav_opcode::OP_RCL, app->reg_sel); break;
        case quav_hit_kind::HIT_REG_STO: dispatch_calc_step(app, quav_opcode::OP_STO, app->reg_sel); break;
        case quav_hit_kind::HIT_REG_COPY: copy_register(app); break;
        case quav_hit_kind::HIT_REG_ZERO:
            m.regs[clamp(app->reg_sel, 0, QUAV_REGS - 1)] = 0.0;
            save_quav_state(app);
            break;
        case quav_hit_kind::HIT_REG_CLEAR_ALL:
            app->confirm_kind = quav_confirm_kind::CONFIRM_ZERO_REGS;
            app->modal = quav_modal_kind::MODAL_CONFIRM;
            break;
        case quav_hit_kind::HIT_REG_ROW:
            app->focus = quav_focus::FOCUS_NONE;
            if (index < 0 || index >= QUAV_REGS) break;
            // A first click selects a register; a second click recalls it.
            if (index != app->reg_sel) app->reg_sel = index;
            else dispatch_calc_step(app, quav_opcode::OP_RCL, index);
            break;
        case quav_hit_kind::HIT_FILE_SAVE:
            base::copy_bounded(app->save_title, m.title);
            app->focus = quav_focus::FOCUS_SAVE_TITLE;
            app->modal = quav_modal_kind::MODAL_SAVE;
            break;
        case quav_hit_kind::HIT_FILE_OPEN: open_native_open_dialog(app); break;
        case quav_hit_kind::HIT_FILE_SAVE_AS: open_native_save_dialog(app); break;
        case quav_hit_kind::HIT_FILE_LOAD: load_file_entry(app, false); break;
        case quav_hit_kind::HIT_FILE_LOAD_EDIT: load_file_entry(app, true); break;
        case quav_hit_kind::HIT_FILE_DELETE:
            if (const quav_file_entry* e = file_under_cursor(app); e && e->user) {
                app->confirm_kind = quav_confirm_kind::CONFIRM_DELETE_FILE;
                app->modal = quav_modal_kind::MODAL_CONFIRM;
            }
            break;
        case quav_hit_kind::HIT_FILE_ROW:
            app->focus = quav_focus::FOCUS_NONE;
            if (index < 0 || index >= app->file_count) break;
            if (index != app->file_cursor) app->file_cursor = index;
            else load_file_entry(app, false);
            break;
        case quav_hit_kind::HIT_FUNC_SEARCH: app->focus = quav_focus::FOCUS_FUNC_SEARCH; break;
        case quav_hit_kind::HIT_FUNC_CATEGORY:
            // The category is kept in -1..5, and cursor and scroll restart at the top of the new
            // filter.
            app->func_category = clamp(index, -1, 5);
            app->func_cursor = app->func_scroll = 0;
            rebuild_func_filter(app);
            break;
        case quav_hit_kind::HIT_FUNC_ROW: {
            const std::optional<quav_opcode> op = func_op_at(app, index);
            if (!op) break;
            if (index != app->func_cursor) {
                app->func_cursor = index;
            } else {
                // Only the browser dialog that "+ Op" opened inserts; the
                // Funcs pane always executes.
                const bool insert = app->modal == quav_modal_kind::MODAL_FUNCS && app->prompt_insert;
                close_browser_dialog(app);
                begin_op_or_prompt(app, *op, insert);
            }
            break;
        }
        case quav_hit_kind::HIT_FUNC_EXEC:
        case quav_hit_kind::HIT_FUNC_ADD: {
            const std::optional<quav_opcode> op = func_op_at(app, app->func_cursor);
            if (!op) break;
            close_browser_dialog(app);
            // Add inserts into the program; Exec runs it now.
            begin_op_or_prompt(app, *op, kind == quav_hit_kind::HIT_FUNC_ADD);
            break;
        }
        case quav_hit_kind::HIT_FUNC_CLOSE:
        case quav_hit_kind::HIT_MODAL_CANCEL:
            close_modal(app);
            app->focus = quav_focus::FOCUS_NONE;
            break;
        case quav_hit_kind::HIT_ARG_CHOICE:
            // Register prompts accept QUAV_REGS choices; digit prompts accept 10.
            if (index >= 0 && index < (app->prompt_kind == quav_arg_kind::ARG_REG ? QUAV_REGS : 10))
                complete_arg_prompt(app, index);
            break;
        case quav_hit_kind::HIT_DISP_MODE:
            m.disp_mode = static_cast<quav_disp_mode>(clamp(index, 0, 3));
            save_quav_state(app);
            break;
        case quav_hit_kind::HIT_DIGITS:
            m.digits = clamp(index, 0, 9);
            // Picking a digit count moves NORM to FIX; other modes are kept.
            if (m.disp_mode == quav_disp_mode::QUAV_NORM) m.disp_mode = quav_disp_mode::QUAV_FIX;
            save_quav_state(app);
            break;
        // Returns without the redraw the other hits get.
        case quav_hit_kind::HIT_SAVE_TITLE_FIELD: app->focus = quav_focus::FOCUS_SAVE_TITLE; return;
        case quav_hit_kind::HIT_SAVE_CONFIRM: commit_save_title_modal(app); break;
        case quav_hit_kind::HIT_CONFIRM_OK: confirm_ok(app); break;
        default: break;
    }
    tovui_request_redraw(app->win);
}

void move_list_cursor(quav_app* app, quav_list list, int delta) {
    switch (list) {
        case quav_list::LIST_PRGM:
            // The program cursor may reach step_count, the extra row past the last step.
            app->prgm_cursor = clamp(app->prgm_cursor + delta, 0, app->model.step_count);
            sync_prgm_scroll(app);
            break;
        case quav_list::LIST_REGS:
            app->reg_sel = clamp(app->reg_sel + delta, 0, QUAV_REGS - 1);
            sync_reg_scroll(app);
            break;
        case quav_list::LIST_FILES:
            // On an empty list the cursor is left alone, and the sync call resets it to 0.
            if (app->file_count > 0) app->file_cursor = clamp(app->file_cursor + delta, 0, app->file_count - 1);
            sync_file_scroll(app);
            break;
        case quav_list::LIST_FUNCS:
            if (app->func_count > 0) app->func_cursor = clamp(app->func_cursor + delta, 0, app->func_count - 1);
            sync_func_scroll(app);
            break;
        default: break;
    }
    tovui_request_redraw(app->win);
}

}  // namespace quav
