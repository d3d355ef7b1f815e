// Keys, pointer, resize and theme callbacks, the account filter and the
// selection.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/text.h"
#include "orven/plat/locale.h"
#include "orven/tobra/app/form_layout.h"
#include "orven/tobra/app/layout.h"
#include "orven/tobra/app/state.h"

namespace {

bool is_control(uint32_t mods) { return mods & TOVUI_MOD_CONTROL; }
bool is_return(uint32_t k) { return k == TOVUI_KEY_RETURN || k == TOVUI_KEY_KP_ENTER; }
bool is_next(uint32_t k, uint32_t mods) { return (k == TOVUI_KEY_TAB && !(mods & TOVUI_MOD_SHIFT)) || k == TOVUI_KEY_DOWN; }
bool is_prev(uint32_t k, uint32_t mods) {
    return (k == TOVUI_KEY_TAB && (mods & TOVUI_MOD_SHIFT)) || k == TOVUI_KEY_ISO_LEFT_TAB || k == TOVUI_KEY_UP;
}
// Typed text: a first byte of 32 or more, without Control.
bool is_text(const char* text, uint32_t mods) {
    // Byte 127 is excluded along with the control range, so Delete never gets typed in.
    return text && static_cast<unsigned char>(text[0]) >= 32 && text[0] != 127 && !is_control(mods);
}
// Matching the uppercase keysym too lets a shortcut fire with Shift held or Caps Lock on.
bool key_is(uint32_t k, char c) { return k == static_cast<uint32_t>(c) || k == static_cast<uint32_t>(toupper(c)); }

// This handles C++'s negative remainder: wrap(-1, 5) is ((-1) + 5) % 5 = 4, so Up or Shift+Tab
// from the first slot goes to the last.
int wrap(int v, int n) { return ((v % n) + n) % n; }

bool compact_window(const tobra_state* st) {
    return !tobra::wide_layout(tovui_width(st->window), tovui_height(st->window));
}

// Appends the clipboard's first line to the field (read into 256 bytes).
bool paste_first_line(tobra_state* st, char* field, size_t size) {
    char buf[256];
    bool got = tovui_clipboard_get(st->window, buf, sizeof buf);
    // Only the text before the first line break is kept, so a multi-line clipboard adds one line.
    buf[strcspn(buf, "\r\n")] = '\0';
    bool any = got && buf[0];
    if (any) tobra_append_str(field, size, buf);
    tobra::wipe(buf, sizeof buf);
    return any;
}

// The input the auth, change-key or form view's focus names, or null.
char* focused_auth_input(tobra_state* st, size_t* size) {
    *size = tobra::key_size;
    // The size is key_size for every auth input. In setup, slots 0 and 1 are inputs; in unlock,
    // slot 0 is. Any other view is read as change-key, whose inputs are slots 0 to 2.
    if (st->view == tobra_view::VIEW_SETUP) {
        if (st->auth_focus == 0) return st->key_input;
        if (st->auth_focus == 1) return st->key_confirm;
        return nullptr;
    }
    if (st->view == tobra_view::VIEW_UNLOCK) return st->auth_focus == 0 ? st->key_input : nullptr;
    if (st->chkey_focus == 0) return st->chkey_current;
    if (st->chkey_focus == 1) return st->chkey_new;
    if (st->chkey_focus == 2) return st->chkey_confirm;
    return nullptr;
}

char* focused_form_input(tobra_state* st, size_t* size) {
    switch (st->form_focus) {
        case 0: *size = sizeof st->form_uri; return st->form_uri;
        case 1: *size = sizeof st->form_issuer; return st->form_issuer;
        case 2: *size = sizeof st->form_account; return st->form_account;
        case 3: *size = sizeof st->form_secret; return st->form_secret;
        // Slot 4 and any out-of-range focus map to the counter for type 1 and to the period
        // otherwise.
        default:
            if (st->form_type == 1) {
                *size = sizeof st->form_counter;
                return st->form_counter;
            }
            *size = sizeof st->form_period;
            return st->form_period;
    }
}

void quit(tobra_state* st) {
    // The state is wiped before the window is asked to quit.
    tobra_wipe_all(st);
    tovui_quit(st->window, 0);
}

// Text editing shared by the setup, unlock and change-key inputs.
bool edit_key_input(tobra_state* st, uint32_t k, uint32_t mods, const char* text, char* status) {
    size_t size = 0;
    char* field = focused_auth_input(st, &size);
    // Returns false only for keys it does not handle. An edit clears status so a stale error goes
    // away, even when the focus is on a slot with no input.
    if (is_control(mods) && key_is(k, 'u')) {
        if (field) tobra::wipe(field, size);
        status[0] = '\0';
    } else if (is_control(mods) && key_is(k, 'v')) {
        if (field && paste_first_line(st, field, size)) status[0] = '\0';
    } else if (k == TOVUI_KEY_BACKSPACE) {
        if (field) tovui_utf8_pop_char(field);
        status[0] = '\0';
    } else if (is_text(text, mods)) {
        if (field) tobra_append_str(field, size, text);
        status[0] = '\0';
    } else {
        return false;
    }
    return true;
}

// Setup cycles through four slots with the visibility toggle at 2; unlock has three with the
// toggle at 1. Return on setup's first key moves to the confirm field. On the toggle it flips
// visibility; elsewhere it submits.
void key_auth(tobra_state* st, uint32_t k, uint32_t mods, const char* text) {
    bool setup = st->view == tobra_view::VIEW_SETUP;
    int n = setup ? 4 : 3;
    int toggle = setup ? 2 : 1;
    if (is_next(k, mods)) {
        st->auth_focus = wrap(st->auth_focus + 1, n);
    } else if (is_prev(k, mods)) {
        st->auth_focus = wrap(st->auth_focus - 1, n);
    } else if (is_return(k)) {
        if (setup && st->auth_focus == 0)
            st->auth_focus = 1;
        else if (st->auth_focus == toggle)
            st->show_key = !st->show_key;
        else if (setup)
            tobra_submit_setup(st);
        else
            tobra_submit_unlock(st);
    } else if (k == TOVUI_KEY_ESCAPE) {
        // Escape quits the program, wiping state first, rather than going back.
        quit(st);
        return;
    } else {
        edit_key_input(st, k, mods, text, st->status);
    }
    tobra::redraw(st);
}

void key_search(tobra_state* st, uint32_t k, uint32_t mods, const char* text) {
    // Escape clears the query and leaves the box. Return or Down only leave it and keep the
    // filter.
    if (k == TOVUI_KEY_ESCAPE) {
        st->search[0] = '\0';
        st->search_focused = false;
        tobra_rebuild_filter(st);
    } else if (is_return(k) || k == TOVUI_KEY_DOWN) {
        st->search_focused = false;
    } else if (is_control(mods) && key_is(k, 'u')) {
        st->search[0] = '\0';
        tobra_rebuild_filter(st);
    } else if (k == TOVUI_KEY_BACKSPACE) {
        tovui_utf8_pop_char(st->search);
        tobra_rebuild_filter(st);
    } else if (is_text(text, mods)) {
        tobra_append_str(st->search, sizeof st->search, text);
        tobra_rebuild_filter(st);
    }
    tobra::redraw(st);
}

void open_delete(tobra_state* st) {
    if (!tobra::has_selection(st)) return;
    st->delete_index = st->selection;
    st->view = tobra_view::VIEW_DELETE_CONFIRM;
}

void key_list(tobra_state* st, uint32_t k, uint32_t mods, const char* text) {
    // While the search box has focus it takes every key, so typed letters are not read as list
    // shortcuts.
    if (st->search_focused) {
        key_search(st, k, mods, text);
        return;
    }
    bool ctrl = is_control(mods);
    // Plain a, +, = and keypad + add an account as well as Ctrl+N.
    if ((ctrl && key_is(k, 'n')) || key_is(k, 'a') || k == '+' || k == '=' || k == TOVUI_KEY_KP_ADD) {
        tobra_open_form(st, -1);
    } else if (ctrl && key_is(k, 'o')) {
        tobra_trigger_import_dialog(st);
    } else if ((ctrl && key_is(k, 'f')) || k == '/') {
        st->search_focused = true;
    } else if (key_is(k, 'l')) {
        tobra_lock_now(st, "Vault locked");
        // Return here skips the redraw at the end.
        return;
    } else if (k == TOVUI_KEY_SPACE || key_is(k, 'r')) {
        tobra_next_hotp_counter(st);
    } else if (key_is(k, 'c')) {
        tobra_copy_selected(st);
    } else if (key_is(k, 'e')) {
        if (tobra::has_selection(st)) tobra_open_form(st, st->selection);
    } else if (key_is(k, 'd') || k == TOVUI_KEY_BACKSPACE || k == TOVUI_KEY_DELETE) {
        open_delete(st);
    } else if (key_is(k, 'j') || k == TOVUI_KEY_DOWN) {
        tobra_step_selection(st, 1);
    } else if (key_is(k, 'k') || k == TOVUI_KEY_UP) {
        tobra_step_selection(st, -1);
    } else if (k == TOVUI_KEY_PAGE_DOWN) {
        tobra_step_selection(st, 5);
    } else if (k == TOVUI_KEY_PAGE_UP) {
        tobra_step_selection(st, -5);
    } else if (is_return(k)) {
        // In a compact window the first Return opens the selected account's detail and a second
        // one copies. A wide window, or no selection, copies at once.
        if (!compact_window(st) || st->compact_detail || !tobra::has_selection(st))
            tobra_copy_selected(st);
        else
            st->compact_detail = true;
    } else if (k == TOVUI_KEY_ESCAPE) {
        // Escape closes the compact detail first, then clears the search on a second press.
        if (st->compact_detail) {
            st->compact_detail = false;
        } else if (st->search[0]) {
            st->search[0] = '\0';
            tobra_rebuild_filter(st);
        }
    }
    tobra::redraw(st);
}

void key_form(tobra_state* st, uint32_t k, uint32_t mods, const char* text) {
    size_t size = 0;
    // The field is fetched before the key is handled, so paste and delete act on the input focused
    // at keypress.
    char* field = focused_form_input(st, &size);
    if (k == TOVUI_KEY_ESCAPE) {
        tobra_wipe_form_inputs(st);
        st->view = tobra_view::VIEW_ACCOUNTS;
    } else if (is_control(mods) && key_is(k, 's')) {
        tobra_submit_form(st);
    } else if (is_next(k, mods) || is_prev(k, mods)) {
        // Five focus slots wrap around. The form then scrolls so the new slot shows.
        st->form_focus = wrap(st->form_focus + (is_next(k, mods) ? 1 : -1), 5);
        tobra_ensure_form_focus_visible(st);
    } else if (is_return(k)) {
        // A URI that fails keeps the focus and has scrolled the form to its
        // message, as a failed save does: scrolling back would hide it.
        bool uri_failed = st->form_focus == 0 && st->form_uri[0] && !tobra_try_apply_uri_text(st, st->form_uri, true);
        // Slots 3 (secret) and 4 (period or counter) submit on Return. Earlier slots advance
        // unless a URI just failed to parse.
        if (st->form_focus >= 3) {
            tobra_submit_form(st);
        } else if (!uri_failed) {
            st->form_focus++;
            tobra_ensure_form_focus_visible(st);
        }
    } else if (is_control(mods) && key_is(k, 'v')) {
        tobra_paste_into_form(st, field, size);
    } else if (is_control(mods) && key_is(k, 'u')) {
        tobra::wipe(field, size);
        st->form_status[0] = '\0';
    } else if (k == TOVUI_KEY_BACKSPACE) {
        tovui_utf8_pop_char(field);
        st->form_status[0] = '\0';
    } else if (is_text(text, mods)) {
        // The period or counter input in slot 4 accepts only text starting with a digit. The
        // status is still cleared either way.
        if (st->form_focus != 4 || (text[0] >= '0' && text[0] <= '9')) tobra_append_str(field, size, text);
        st->form_status[0] = '\0';
    }
    tobra::redraw(st);
}

void key_chkey(tobra_state* st, uint32_t k, uint32_t mods, const char* text) {
    if (k == TOVUI_KEY_ESCAPE) {
        tobra_wipe_chkey_inputs(st);
        st->view = tobra_view::VIEW_ACCOUNTS;
    } else if (is_next(k, mods)) {
        st->chkey_focus = wrap(st->chkey_focus + 1, 5);
    } else if (is_prev(k, mods)) {
        st->chkey_focus = wrap(st->chkey_focus - 1, 5);
    } else if (is_return(k)) {
        // Slots 0 and 1 advance, slot 3 flips visibility, and slots 2 and 4 submit.
        if (st->chkey_focus <= 1)
            st->chkey_focus++;
        else if (st->chkey_focus == 3)
            st->chkey_show = !st->chkey_show;
        else
            tobra_submit_chkey(st);
    } else {
        edit_key_input(st, k, mods, text, st->chkey_status);
    }
    tobra::redraw(st);
}

void key_delete(tobra_state* st, uint32_t k) {
    // After confirming, return skips the redraw. Any other key redraws, and only n or Escape go
    // back to the list.
    if (is_return(k) || key_is(k, 'y') || k == TOVUI_KEY_DELETE) {
        tobra_confirm_delete(st);
        return;
    }
    if (key_is(k, 'n') || k == TOVUI_KEY_ESCAPE) st->view = tobra_view::VIEW_ACCOUNTS;
    tobra::redraw(st);
}

void scroll_by(tobra_state* st, int delta) {
    // The form and the list keep separate scroll offsets and maxima. Both are clamped to 0..max.
    int32_t* scroll = st->view == tobra_view::VIEW_FORM ? &st->form_scroll : &st->list_scroll;
    int32_t max = st->view == tobra_view::VIEW_FORM ? st->form_scroll_max : st->list_scroll_max;
    int32_t v = *scroll + delta;
    if (v > max) v = max;
    if (v < 0) v = 0;
    *scroll = v;
}

// The rectangle is half-open: a point on the right or bottom edge is outside.
bool inside(tovui_rect r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

void run_hit(tobra_state* st, const tovui_hit& hit) {
    // What the index means depends on the kind: a focus slot, an entry index, a choice index or
    // the digit count.
    int idx = hit.index;
    switch (static_cast<tobra_hit_kind>(hit.kind)) {
        case tobra_hit_kind::HIT_INPUT:
            if (st->view == tobra_view::VIEW_SETUP || st->view == tobra_view::VIEW_UNLOCK)
                st->auth_focus = idx;
            else if (st->view == tobra_view::VIEW_CHANGE_KEY)
                st->chkey_focus = idx;
            else if (st->view == tobra_view::VIEW_FORM)
                st->form_focus = idx;
            break;
        case tobra_hit_kind::HIT_SHOW:
            if (st->view == tobra_view::VIEW_SETUP || st->view == tobra_view::VIEW_UNLOCK)
                st->show_key = !st->show_key;
            else if (st->view == tobra_view::VIEW_CHANGE_KEY)
                st->chkey_show = !st->chkey_show;
            else if (st->view == tobra_view::VIEW_FORM)
                st->form_show_secret = !st->form_show_secret;
            break;
        case tobra_hit_kind::HIT_CREATE: tobra_submit_setup(st); break;
        case tobra_hit_kind::HIT_UNLOCK: tobra_submit_unlock(st); break;
        case tobra_hit_kind::HIT_ADD:
            st->search_focused = false;
            tobra_open_form(st, -1);
            break;
        case tobra_hit_kind::HIT_IMPORT:
            st->search_focused = false;
            tobra_trigger_import_dialog(st);
            break;
        case tobra_hit_kind::HIT_MASTER_KEY:
            st->search_focused = false;
            tobra_wipe_chkey_inputs(st);
            st->view = tobra_view::VIEW_CHANGE_KEY;
            break;
        case tobra_hit_kind::HIT_LOCK: tobra_lock_now(st, "Vault locked"); return;
        case tobra_hit_kind::HIT_SEARCH: st->search_focused = true; break;
        case tobra_hit_kind::HIT_SEARCH_CLEAR:
            st->search[0] = '\0';
            st->search_focused = false;
            tobra_rebuild_filter(st);
            break;
        case tobra_hit_kind::HIT_ROW:
            st->search_focused = false;
            // A row index outside the vault is ignored, but the search still loses focus.
            if (idx >= 0 && idx < st->vault.count) {
                st->selection = idx;
                if (compact_window(st)) st->compact_detail = true;
            }
            break;
        case tobra_hit_kind::HIT_BACK: st->compact_detail = false; break;
        case tobra_hit_kind::HIT_COPY: tobra_copy_selected(st); break;
        case tobra_hit_kind::HIT_NEXT: tobra_next_hotp_counter(st); break;
        case tobra_hit_kind::HIT_EDIT:
            if (tobra::has_selection(st)) tobra_open_form(st, st->selection);
            break;
        case tobra_hit_kind::HIT_DELETE_ACCOUNT: open_delete(st); break;
        case tobra_hit_kind::HIT_PASTE_URI: tobra_paste_uri_clipboard(st); break;
        case tobra_hit_kind::HIT_FORM_IMPORT: tobra_trigger_import_dialog(st); break;
        case tobra_hit_kind::HIT_PARSE: tobra_try_apply_uri_text(st, st->form_uri, true); break;
        // Any index other than 1 selects type 0.
        case tobra_hit_kind::HIT_TYPE: st->form_type = idx == 1 ? 1 : 0; break;
        case tobra_hit_kind::HIT_ALGORITHM:
            if (idx >= 0 && idx <= 2) st->form_algorithm = idx;
            break;
        case tobra_hit_kind::HIT_DIGITS:
            // Indices 6 to 8 come from the digits row's first_index of 6.
            if (idx >= 6 && idx <= 8) st->form_digits = idx;
            break;
        case tobra_hit_kind::HIT_STEP_DOWN: tobra_step_period_or_counter(st, -1); break;
        case tobra_hit_kind::HIT_STEP_UP: tobra_step_period_or_counter(st, 1); break;
        case tobra_hit_kind::HIT_FORM_CANCEL:
            tobra_wipe_form_inputs(st);
            st->view = tobra_view::VIEW_ACCOUNTS;
            break;
        case tobra_hit_kind::HIT_FORM_SAVE: tobra_submit_form(st); break;
        case tobra_hit_kind::HIT_CHKEY_CANCEL:
            tobra_wipe_chkey_inputs(st);
            st->view = tobra_view::VIEW_ACCOUNTS;
            break;
        case tobra_hit_kind::HIT_CHKEY_SAVE: tobra_submit_chkey(st); break;
        case tobra_hit_kind::HIT_DELETE_CANCEL: st->view = tobra_view::VIEW_ACCOUNTS; break;
        // Like lock, confirm delete returns without the redraw below.
        case tobra_hit_kind::HIT_DELETE_CONFIRM: tobra_confirm_delete(st); return;
        default: break;
    }
    tobra::redraw(st);
}

}  // namespace

void tobra_append_str(char* buf, size_t size, const char* text) {
    // Appending is all or nothing: text that does not fit is dropped whole, never cut. With size 8
    // and "abcde" held, adding "xyz" needs 5 + 3 + 1 = 9 bytes and is refused.
    if (!buf || size == 0 || !text || !*text) return;
    size_t have = strlen(buf), add = strlen(text);
    if (have + add + 1 > size) return;
    memcpy(buf + have, text, add + 1);
}

bool tobra_strcasestr(const char* text, const char* needle) {
    // An empty or null needle matches every text. A null text matches no non-empty needle.
    if (!needle || !*needle) return true;
    return text && base::contains_icase(text, needle);
}

// An entry passes when any of issuer, account or label holds the query. The selection is kept if
// its entry still passes and otherwise moves to the first match. With no match it becomes -1 and
// the compact detail closes.
void tobra_rebuild_filter(tobra_state* st) {
    st->filter_count = 0;
    bool selection_kept = false;
    for (int32_t i = 0; i < st->vault.count; ++i) {
        const tobra_entry& e = st->vault.entries[i];
        if (st->search[0] && !tobra_strcasestr(e.issuer, st->search) && !tobra_strcasestr(e.account, st->search) &&
            !tobra_strcasestr(e.label, st->search))
            continue;
        st->filter[st->filter_count++] = i;
        if (i == st->selection) selection_kept = true;
    }
    if (st->filter_count > 0 && !selection_kept) st->selection = st->filter[0];
    if (st->filter_count == 0) {
        st->selection = -1;
        st->compact_detail = false;
    }
}

void tobra_step_selection(tobra_state* st, int delta) {
    if (st->filter_count == 0) return;
    // A selection missing from the filter counts as position 0. Moving clamps at both ends instead
    // of wrapping.
    int pos = 0;
    for (int i = 0; i < st->filter_count; ++i)
        if (st->filter[i] == st->selection) pos = i;
    pos += delta;
    if (pos < 0) pos = 0;
    if (pos >= st->filter_count) pos = st->filter_count - 1;
    st->selection = st->filter[pos];
    // The list scrolls only as far as needed to show the row. Example: pitch 56 puts position 3 at
    // 168; with scroll 0 and visible 150, the scroll becomes 168 + 56 - 150 = 74.
    int pitch = tovui_touch_row_px(st->window, 50) + tovui_scale_px(st->window, 6);
    int visible = st->list_rect.h - tovui_touch_row_px(st->window, 30) - tovui_scale_px(st->window, 24);
    // The visible height is at least one pitch, so a tiny list still scrolls to each row.
    if (visible < pitch) visible = pitch;
    int top = pos * pitch;
    if (top < st->list_scroll) st->list_scroll = top;
    if (top + pitch > st->list_scroll + visible) st->list_scroll = top + pitch - visible;
    tobra::redraw(st);
}

void tobra_ensure_form_focus_visible(tobra_state* st) {
    // This does nothing until the form has been drawn once and can scroll, since it relies on the
    // stored rect and maximum.
    if (st->form_rect.h < 1 || st->form_scroll_max < 1) return;
    // Laid out without the message height; element tops do not depend on it because the message
    // lies below them.
    tobra::form_layout l = tobra::layout_form(st->window);
    int k = std::clamp(static_cast<int>(st->form_focus), 0, 4);
    st->form_scroll =
        tobra::scroll_showing(st->form_scroll, st->form_rect.h, st->form_scroll_max, l.element_top[k], l.element_bottom(k));
}

// The message's height is known once drawn: the frame scrolls to it.
void tobra::show_form_status(tobra_state* st) { st->form_status_due = st->form_status[0] != '\0'; }

void on_key(tovui_window*, uint32_t keysym, uint32_t mods, const char* text, void* ctx) {
    auto* st = static_cast<tobra_state*>(ctx);
    // Ctrl+Q quits from every view before any view handles the key.
    if (is_control(mods) && key_is(keysym, 'q')) {
        quit(st);
        return;
    }
    tobra::touch(st);
    switch (st->view) {
        case tobra_view::VIEW_SETUP:
        case tobra_view::VIEW_UNLOCK: key_auth(st, keysym, mods, text); break;
        case tobra_view::VIEW_ACCOUNTS: key_list(st, keysym, mods, text); break;
        case tobra_view::VIEW_FORM: key_form(st, keysym, mods, text); break;
        case tobra_view::VIEW_CHANGE_KEY: key_chkey(st, keysym, mods, text); break;
        case tobra_view::VIEW_DELETE_CONFIRM: key_delete(st, keysym); break;
        default: break;
    }
}

void on_ptr(tovui_window*, int type, int x, int y, int button, void* ctx) {
    auto* st = static_cast<tobra_state*>(ctx);
    tobra::touch(st);
    bool list = st->view == tobra_view::VIEW_ACCOUNTS, form = st->view == tobra_view::VIEW_FORM;
    if (type == TOVUI_PTR_PRESS && button == 1) {
        // A press arms a drag only inside the list or form viewport. The start y is kept to
        // measure the drag against.
        st->drag_armed = (list && inside(st->list_rect, x, y)) || (form && inside(st->form_rect, x, y));
        st->dragging = false;
        st->press_y = st->last_y = y;
    } else if (type == TOVUI_PTR_PRESS && (button == 4 || button == 5)) {
        // Wheel buttons 4 and 5 scroll 36 scaled pixels up or down when over the viewport.
        int step = tovui_scale_px(st->window, 36) * (button == 4 ? -1 : 1);
        if ((list && inside(st->list_rect, x, y)) || (form && inside(st->form_rect, x, y))) scroll_by(st, step);
        tobra::redraw(st);
    } else if (type == TOVUI_PTR_MOTION && st->drag_armed) {
        int d = y - st->press_y;
        // A drag starts only after the pointer moves more than 8 scaled pixels from the press, so
        // a small wobble still counts as a click.
        if (!st->dragging && (d > tovui_scale_px(st->window, 8) || -d > tovui_scale_px(st->window, 8)))
            st->dragging = true;
        if (st->dragging && y != st->last_y) {
            // The content follows the pointer: moving up by 10 scrolls down by 10.
            scroll_by(st, st->last_y - y);
            st->last_y = y;
            tobra::redraw(st);
        }
    } else if (type == TOVUI_PTR_RELEASE && button == 1) {
        bool dragged = st->dragging;
        st->drag_armed = st->dragging = false;
        // A release that ended a drag is not taken as a click.
        if (dragged) return;
        const tovui_hit* found = tovui_hit_test(st->window, x, y);
        if (!found) {
            if (list && st->search_focused) {
                st->search_focused = false;
                tobra::redraw(st);
            }
            return;
        }
        tovui_hit hit = *found;
        // In the form, a hit outside the card is dropped unless it is Cancel or Save. Only
        // controls showing inside the clipped card can be pressed.
        if (form && hit.kind != hit_id(tobra_hit_kind::HIT_FORM_CANCEL) && hit.kind != hit_id(tobra_hit_kind::HIT_FORM_SAVE) && !inside(st->form_rect, x, y))
            return;
        run_hit(st, hit);
    }
}

void on_resize(tovui_window*, int w, int h, void* ctx) {
    auto* st = static_cast<tobra_state*>(ctx);
    // A wide layout shows the list and the detail together, so the compact detail flag is cleared.
    if (tobra::wide_layout(w, h)) st->compact_detail = false;
    tobra::redraw(st);
}

void on_theme(tovui_window* win, void* ctx) {
    auto* st = static_cast<tobra_state*>(ctx);
    // After a theme change, the translations are reloaded and the title is set again. The minimum
    // size is then flagged for the next frame.
    orven_i18n_reload(win);
    tovui_set_title(win, tovui_tr("ORVEN Tobra Authenticator"));
    st->min_size_due = true;
    tobra::redraw(st);
}
