// The authenticator's one application record and the operations that the
// program's files share (session, accounts, import, input, drawing).
#ifndef ORVEN_TOBRA_APP_STATE_H
#define ORVEN_TOBRA_APP_STATE_H

#include <cstddef>
#include <cstdint>

#include "orven/tobra/core/entry.h"
#include "orven/tobra/core/message.h"
#include "orven/tobra/files/vault_sync.h"
#include "tovui/tovui.h"

// The screen showing; the numbers are those the views are known by.
enum class tobra_view : int32_t {
    VIEW_SETUP = 0,
    VIEW_UNLOCK = 1,
    VIEW_ACCOUNTS = 2,
    VIEW_FORM = 3,
    VIEW_CHANGE_KEY = 4,
    VIEW_DELETE_CONFIRM = 5,
};

namespace tobra {

constexpr int idle_lock_seconds = 180;
constexpr size_t path_size = 4096;
// How long the password checker and the clipboard writers may take before
// they are killed: a hung helper must not freeze the window with the master
// key in memory.
constexpr int helper_timeout_ms = 10000;

}  // namespace tobra

// Kinds of the clickable areas registered while drawing.
enum class tobra_hit_kind : int32_t {
    HIT_INPUT = 1,
    HIT_SHOW = 2,
    HIT_CREATE = 3,
    HIT_UNLOCK = 4,
    HIT_ADD = 5,
    HIT_IMPORT = 6,
    HIT_MASTER_KEY = 7,
    HIT_LOCK = 8,
    HIT_SEARCH = 9,
    HIT_SEARCH_CLEAR = 10,
    HIT_ROW = 11,
    HIT_BACK = 12,
    HIT_COPY = 13,
    HIT_NEXT = 14,
    HIT_EDIT = 15,
    HIT_DELETE_ACCOUNT = 16,
    HIT_PASTE_URI = 17,
    HIT_FORM_IMPORT = 18,
    HIT_PARSE = 19,
    HIT_TYPE = 20,
    HIT_ALGORITHM = 21,
    HIT_DIGITS = 22,
    HIT_STEP_DOWN = 23,
    HIT_STEP_UP = 24,
    HIT_FORM_CANCEL = 25,
    HIT_FORM_SAVE = 26,
    HIT_CHKEY_CANCEL = 27,
    HIT_CHKEY_SAVE = 28,
    HIT_DELETE_CANCEL = 29,
    HIT_DELETE_CONFIRM = 30,
};

// The id the toolkit registers an area of this kind under.
constexpr int32_t hit_id(tobra_hit_kind kind) { return static_cast<int32_t>(kind); }

struct tobra_state {
    tovui_window* window;
    tobra_vault vault;
    int32_t failed_unlocks;
    int64_t lockout_until;
    int64_t last_activity;
    char vault_path[tobra::path_size];
    tobra_view view;
    char key_input[tobra::key_size];
    char key_confirm[tobra::key_size];
    bool show_key;
    int32_t auth_focus;
    char status[tobra::msg_size];
    int32_t filter[tobra::max_entries];
    int32_t filter_count;
    int32_t selection;
    char search[96];
    bool search_focused;
    bool compact_detail;
    int32_t list_scroll, list_scroll_max;
    tovui_rect list_rect;
    bool drag_armed, dragging;
    int32_t press_y, last_y;
    int32_t form_index;
    char form_uri[1024];
    char form_issuer[128];
    char form_account[128];
    char form_secret[256];
    char form_period[16];
    char form_counter[24];
    int32_t form_type, form_algorithm, form_digits;
    bool form_show_secret;
    int32_t form_focus;
    int32_t form_scroll, form_scroll_max;
    tovui_rect form_rect;
    char form_status[tobra::msg_size];
    bool form_status_due;  // the next frame scrolls the form to its message
    char chkey_current[tobra::key_size];
    char chkey_new[tobra::key_size];
    char chkey_confirm[tobra::key_size];
    bool chkey_show;
    int32_t chkey_focus;
    char chkey_status[tobra::msg_size];
    int32_t delete_index;
    int64_t last_drawn_second;
    int32_t shown_countdown;
    // The next frame sets the window's least size (at start and after a
    // theme or language change): it measures texts as they are drawn.
    bool min_size_due;
};


// Session: setup, unlock, key change, lock, timer and wiping.
void tobra_submit_setup(tobra_state* st);
void tobra_submit_unlock(tobra_state* st);
void tobra_submit_chkey(tobra_state* st);
void tobra_lock_now(tobra_state* st, const char* toast_msgid);
void tobra_update_timer(tobra_state* st);
void tobra_wipe_all(tobra_state* st);
void tobra_wipe_form_inputs(tobra_state* st);
void tobra_wipe_chkey_inputs(tobra_state* st);
int on_close(tovui_window* win, void* ctx);
void on_atexit_wipe();
extern tobra_state* g_tobra_cleanup;
// True when the checker confirms the key is not the login password.
bool orven_tobra_check_not_login_password(const char* key, char* msg);

// The account form filled in: from an account, an entry or otpauth:// text.
void tobra_open_form(tobra_state* st, int32_t index);
void tobra_apply_entry_to_form(tobra_state* st, const tobra_entry* entry, bool keep_uri);
void tobra_step_period_or_counter(tobra_state* st, int direction);
bool tobra_try_apply_uri_text(tobra_state* st, const char* text, bool report);
void tobra_paste_uri_clipboard(tobra_state* st);
// Control+V in the form: a clipboard holding an otpauth:// line fills the
// form; other text has its first line appended to the focused field.
void tobra_paste_into_form(tobra_state* st, char* field, size_t size);

// Accounts.
void tobra_submit_form(tobra_state* st);
void tobra_confirm_delete(tobra_state* st);
void tobra_next_hotp_counter(tobra_state* st);
void tobra_copy_selected(tobra_state* st);

// Import from a text file or a QR image.
void tobra_trigger_import_dialog(tobra_state* st);
void on_import_file_done(tovui_window* win, bool ok, const char* path, void* ctx);

// Input.
void on_key(tovui_window* win, uint32_t keysym, uint32_t mods, const char* text, void* ctx);
void on_ptr(tovui_window* win, int type, int x, int y, int button, void* ctx);
void on_resize(tovui_window* win, int w, int h, void* ctx);
void on_theme(tovui_window* win, void* ctx);
void on_timer(tovui_window* win, void* ctx);
void tobra_rebuild_filter(tobra_state* st);
void tobra_step_selection(tobra_state* st, int delta);
void tobra_ensure_form_focus_visible(tobra_state* st);
// Empty needle matches everything, an empty text nothing; ASCII case folded.
bool tobra_strcasestr(const char* text, const char* needle);
void tobra_append_str(char* buf, size_t size, const char* text);

// Drawing.
void on_draw(tovui_window* win, cairo_t* cr, int w, int h, void* ctx);

namespace tobra {

// Wall clock in whole seconds.
int64_t now();
void redraw(tobra_state* st);
void toast(tobra_state* st, const char* msgid, int ms);
// Sets last_activity when the vault is unlocked.
void touch(tobra_state* st);
// Whether the vault path names an existing regular file.
bool vault_file_exists(const tobra_state* st);
// The rules for a new master key, then the login-password check.
bool check_new_key(const char* key, char* msg);
// Code of the entry at the current time (TOTP) or its counter (HOTP).
bool entry_code(const tobra_entry* e, char code[16], int32_t* remaining);
// Has the next frame scroll the form so that its message line shows (the
// form is taller than the window's default height, and the line is last).
void show_form_status(tobra_state* st);
// Whether the selection names an account of the vault.
bool has_selection(const tobra_state* st);
// Saves a change the vault already carries. The list may come back with
// what another window saved meanwhile; the selection follows its account.
vault_save_result save_change(tobra_state* st, const vault_change& change, char* msg);

}  // namespace tobra

#endif
