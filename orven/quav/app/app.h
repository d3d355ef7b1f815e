// The orven-quav window program: application context, hit kinds, keypad and
// the functions its parts share.
#ifndef ORVEN_QUAV_APP_APP_H
#define ORVEN_QUAV_APP_APP_H

#include <cstdint>

#include "orven/quav/core/op_table.h"
#include "orven/quav/core/state.h"
#include "orven/quav/files/library.h"
#include "orven/quav/core/runner.h"
#include "tovui/tovui.h"

namespace quav {

// Which text field receives typed and pasted text; paste_x_action appends to num_field,
// func_search or save_title according to this value, and FOCUS_NONE sends a paste to the X
// register instead.
enum class quav_focus { FOCUS_NONE = 0, FOCUS_NUM_FIELD = 1, FOCUS_FUNC_SEARCH = 2, FOCUS_SAVE_TITLE = 3 };
enum class quav_modal_kind {
    MODAL_NONE = 0,
    MODAL_ARG = 1,
    MODAL_DISP = 2,
    MODAL_FUNCS = 3,
    MODAL_SAVE = 4,
    MODAL_CONFIRM = 5
};
enum class quav_confirm_kind { CONFIRM_CLEAR_PROGRAM = 0, CONFIRM_DELETE_FILE = 1, CONFIRM_ZERO_REGS = 2 };

// The explicit values match the running count (HIT_TAB is 10, HIT_REG_ROW is 31, HIT_FILE_ROW is
// 38, HIT_FUNC_CLOSE is 44), so adding a member inside a group gives two kinds the same value
// unless every later explicit value moves up too.
enum class quav_hit_kind : int32_t {
    HIT_NONE = 0, HIT_ANGLE_MODE = 1, HIT_DISP_FORMAT, HIT_RUN_STOP, HIT_COPY_X, HIT_PASTE_X, HIT_LCD_X, HIT_LCD_STACK,
    HIT_LCD_ERROR, HIT_KEY, HIT_TAB,
    HIT_PRGM_RUN = 11, HIT_PRGM_STEP, HIT_PRGM_ADD_OP, HIT_PRGM_DEL, HIT_PRGM_SET_PC, HIT_PRGM_CLEAR,
    HIT_PRGM_NUM_FIELD, HIT_PRGM_ADD_NUM, HIT_PRGM_ROW,
    HIT_STAT_ADD = 20, HIT_STAT_SUB, HIT_STAT_MEAN, HIT_STAT_SDEV, HIT_STAT_LR, HIT_STAT_CLEAR,
    HIT_REG_RCL, HIT_REG_STO, HIT_REG_COPY, HIT_REG_ZERO, HIT_REG_CLEAR_ALL, HIT_REG_ROW,
    HIT_FILE_SAVE = 32, HIT_FILE_OPEN, HIT_FILE_SAVE_AS, HIT_FILE_LOAD, HIT_FILE_LOAD_EDIT, HIT_FILE_DELETE,
    HIT_FILE_ROW,
    HIT_FUNC_SEARCH = 39, HIT_FUNC_CATEGORY, HIT_FUNC_ROW, HIT_FUNC_EXEC, HIT_FUNC_ADD, HIT_FUNC_CLOSE,
    HIT_ARG_CHOICE = 45, HIT_MODAL_CANCEL, HIT_DISP_MODE, HIT_DIGITS, HIT_SAVE_TITLE_FIELD, HIT_SAVE_CONFIRM,
    HIT_CONFIRM_OK
};

// The toolkit stores a hit kind as int32_t.
constexpr int32_t hit_id(quav_hit_kind k) { return static_cast<int32_t>(k); }

// Names one scrolling list, so that a drag, a wheel scroll or a cursor move can be aimed at it, as
// returned by list_at_point and taken by scroll_list_by and move_list_cursor.
enum class quav_list { LIST_NONE = 0, LIST_PRGM = 1, LIST_REGS = 2, LIST_FILES = 3, LIST_FUNCS = 4 };

enum class quav_key_kind : uint32_t {
    KEY_NONE = 0, KEY_OP, KEY_F, KEY_G, KEY_DIGIT, KEY_POINT, KEY_EEX, KEY_BACKSPACE, KEY_BROWSER, KEY_RUN,
    KEY_SST
};

// One keypad action: the kind says which of op, digit and label trigger_key_slot needs for that
// action.
struct quav_key_slot {
    quav_key_kind kind;
    quav_opcode op;
    uint64_t digit;
    const char* label;
};

// The keypad is QUAV_KEY_ROWS by QUAV_KEY_COLS keys, so QUAV_KEYS must stay equal to 7 × 5 = 35;
// each key in KEYPAD holds three slots.
constexpr int QUAV_KEY_ROWS = 7, QUAV_KEY_COLS = 5, QUAV_KEYS = 35;
extern const quav_key_slot KEYPAD[QUAV_KEYS][3];

// The single context the toolkit callbacks (on_key, on_ptr, on_draw, on_vm_timer) receive as ctx;
// the model is the calculator state, and the other fields hold view state such as cursors, scroll
// offsets, focus and the open dialog.
struct quav_app {
    tovui_window* win;
    quav_state model;
    char state_path[576];
    quav_shift shift;
    bool wide;
    int wide_tab;
    int compact_tab;
    int prgm_cursor, prgm_scroll, prgm_rows;
    char num_field[32];
    int reg_sel, reg_scroll, reg_rows;
    // Only the first file_count entries are valid; file_cursor and file_scroll index into that
    // range.
    quav_file_entry files[QUAV_MAX_FILES];
    int file_count, file_cursor, file_scroll, file_rows;
    int func_category;
    char func_search[48];
    // Holds func_count entries, which rebuild_func_filter refills whenever func_search or
    // func_category changes.
    int func_list[110];
    int func_count, func_cursor, func_scroll, func_rows;
    // Whether the function rows stack their descriptions, for rows
    // func_stack_room wide; 0 when the list or the theme changed since.
    int func_stack_room;
    bool func_stacked;
    quav_focus focus;
    quav_modal_kind modal;
    // The operation waiting for an argument while MODAL_ARG is open; complete_arg_prompt finishes
    // it with the chosen value.
    quav_opcode prompt_op;
    quav_arg_kind prompt_kind;
    bool prompt_insert;
    char prompt_typed[4];
    int prompt_sel;
    char save_title[64];
    quav_confirm_kind confirm_kind;
    quav_hit_kind hover_kind;
    int hover_index;
    quav_hit_kind press_kind;
    int press_index;
    // Screen areas of the lists, which list_at_point tests a pointer position against.
    tovui_rect list_rects[4];
    quav_list drag_list;
    // The pointer y and the list scroll when a drag began; the new scroll is worked out from the
    // distance moved since then.
    int drag_y0, drag_scroll0;
    bool dragging;
    int64_t pause_until_ms;
};

// ------------------------------------------------------------ actions
void save_quav_state(quav_app* app);
void dispatch_calc_step(quav_app* app, quav_opcode opcode, int arg);
void begin_op_or_prompt(quav_app* app, quav_opcode opcode, bool insert);
void complete_arg_prompt(quav_app* app, int value);
// Closes whatever dialog is open; leaving the insert browser or its prompt
// ends insert mode.
void close_modal(quav_app* app);
void trigger_key_slot(quav_app* app, quav_key_kind kind, quav_opcode opcode, int digit);
void trigger_key(quav_app* app, int index);
void execute_hit(tovui_window* win, quav_app* app, quav_hit_kind kind, int index);
void select_tab(quav_app* app, int tab);
void sync_prgm_scroll(quav_app* app);
void sync_file_scroll(quav_app* app);
void sync_func_scroll(quav_app* app);
quav_list list_at_point(quav_app* app, int x, int y);
void scroll_list_by(quav_app* app, quav_list list, int rows);
void move_list_cursor(quav_app* app, quav_list list, int delta);
void refresh_files(quav_app* app);
void open_browser(quav_app* app, bool insert);
bool program_list_visible(const quav_app* app);
void quav_toast(quav_app* app, const char* text, int ms);  // translated

// ------------------------------------------------------------ runner glue
void start_or_toggle_vm(quav_app* app);
void stop_vm(quav_app* app, bool with_toast);
void step_vm_once(quav_app* app);
// Puts one step into the program being edited.
void insert_prgm_step(quav_app* app, const quav_step& step);
void start_runner_timer(quav_app* app);
// Has the toolkit's timer callback signature, so it can be registered with the app as ctx.
void on_vm_timer(tovui_window* win, void* ctx);

// ------------------------------------------------------------ clipboard, dialogs, filter
bool copy_text_to_clipboard(const char* text);
void copy_x_action(quav_app* app);
void paste_x_action(quav_app* app);
void open_native_open_dialog(quav_app* app);
void open_native_save_dialog(quav_app* app);
void commit_save_title_modal(quav_app* app);
void load_program_into_ui(quav_app* app, const char* path, bool show_program);
void rebuild_func_filter(quav_app* app);

// ------------------------------------------------------------ input and drawing
void on_key(tovui_window* win, uint32_t keysym, uint32_t state, const char* text, void* ctx);
void on_ptr(tovui_window* win, int type, int x, int y, int button, void* ctx);
void on_draw(tovui_window* win, cairo_t* cr, int width, int height, void* ctx);

// Display text of a value: the formatter, or "Inf", "-Inf", "NaN".
void format_value(const quav_state& m, quav_disp_mode mode, int digits, char* buf, size_t size, double v);

}  // namespace quav

#endif
