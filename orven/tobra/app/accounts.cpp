// What the user does to accounts while the vault is unlocked: saving the
// account form, deleting, the HOTP counter step and copying a code. Every
// change is saved at once and rolled back when the save fails.
#include <cstdlib>
#include <cstring>

#include "orven/plat/run.h"
#include "base/process.h"
#include "orven/tobra/app/state.h"
#include "orven/tobra/core/otp.h"
#include "orven/tobra/core/util.h"

namespace {

void select_account(tobra_state* st, const char* id) {
    if (int32_t i = tobra::find_entry(st->vault, id); i >= 0) st->selection = i;
}

// The id is copied first: the save may rewrite the slot it points into.
bool save_vault(tobra_state* st, tobra::vault_change change, char* msg) {
    char changed[sizeof(tobra_entry::id)];
    orven_tobra_copy_str(changed, sizeof changed, change.id);
    change.id = changed;
    return tobra::save_change(st, change, msg) == tobra::vault_save_result::saved;
}

void toast_text(tobra_state* st, const char* text, int ms) {
    if (st->window && text && *text) tovui_show_toast(st->window, text, ms);
}

// The save's message, or the fallback when it gave none.
void toast_failure(tobra_state* st, char* msg, const char* fallback) {
    if (!msg[0]) tobra::set_message(msg, tobra::msg_size, fallback);
    toast_text(st, msg, 2200);
}

// The writer that takes a code on its standard input, or null.
const char* const* clipboard_writer() {
    static const char* const kXclip[] = {"xclip", "-selection", "clipboard", "-i", nullptr};
    static const char* const kXsel[] = {"xsel", "--clipboard", "--input", nullptr};
    return orven_have_cmd("xclip") ? kXclip : (orven_have_cmd("xsel") ? kXsel : nullptr);
}

// The code a copy hands out. A HOTP account is stepped before its code is
// copied, so the code is that of the counter just below the stepped one.
bool handed_out_code(const tobra_entry& e, char code[tobra::code_size]) {
    if (e.type != 1) return tobra::entry_code(&e, code, nullptr);
    return orven_tobra_hotp(e.secret, e.algorithm, e.digits, e.counter - 1, code);
}

void trimmed_copy(char* dst, size_t size, const char* src) {
    orven_tobra_copy_str(dst, size, src);
    tobra::trim(dst);
}

// Fills entry from the form; false with a message in form_status's wording.
bool entry_from_form(tobra_state* st, tobra_entry* e, char* msg) {
    tobra::entry_reset(e);
    trimmed_copy(e->issuer, sizeof e->issuer, st->form_issuer);
    trimmed_copy(e->account, sizeof e->account, st->form_account);
    if (!orven_tobra_base32_normalize(st->form_secret, e->secret, msg)) {
        if (!msg[0]) tobra::set_message(msg, tobra::msg_size, "Invalid Base32 secret");
        return false;
    }
    e->type = st->form_type == 1 ? 1 : 0;
    e->algorithm = st->form_algorithm;
    e->digits = st->form_digits;
    unsigned long long n = 0;
    if (e->type == 1) {
        if (!tobra::read_decimal(st->form_counter, &n)) {
            tobra::set_message(msg, tobra::msg_size, "Invalid HOTP counter");
            return false;
        }
        e->counter = n;
        e->period = tobra::default_period;
    } else {
        if (!tobra::read_decimal(st->form_period, &n) || n < tobra::min_period || n > tobra::max_period) {
            tobra::set_message(msg, tobra::msg_size, "Period must be 10-3600 seconds");
            return false;
        }
        e->period = static_cast<int32_t>(n);
        e->counter = 0;
    }
    tobra::build_label(e);
    return true;
}

}  // namespace

bool tobra::has_selection(const tobra_state* st) { return st->selection >= 0 && st->selection < st->vault.count; }

tobra::vault_save_result tobra::save_change(tobra_state* st, const tobra::vault_change& change, char* msg) {
    char selected[sizeof(tobra_entry::id)] = {};
    if (tobra::has_selection(st)) orven_tobra_copy_str(selected, sizeof selected, st->vault.entries[st->selection].id);
    tobra::vault_save_result r = tobra::vault_save_change(&st->vault, st->vault_path, change, msg);
    if (r == tobra::vault_save_result::saved) {
        if (selected[0]) select_account(st, selected);
        if (st->selection >= st->vault.count) st->selection = st->vault.count - 1;
        tobra_rebuild_filter(st);
    }
    return r;
}

bool tobra::entry_code(const tobra_entry* e, char code[16], int32_t* remaining) {
    uint64_t counter = e->counter;
    if (e->type != 1) counter = tobra::totp_counter(static_cast<time_t>(tobra::now()), e->period, remaining);
    return orven_tobra_hotp(e->secret, e->algorithm, e->digits, counter, code);
}

void tobra_submit_form(tobra_state* st) {
    tobra::touch(st);
    if (st->form_uri[0] && !st->form_secret[0] && !tobra_try_apply_uri_text(st, st->form_uri, true)) return;
    char msg[tobra::msg_size] = {};
    tobra_entry entry, old;
    bool saved = false;
    const char* done = nullptr;
    if (entry_from_form(st, &entry, msg)) {
        int32_t index = st->form_index;
        if (index < 0 || index >= st->vault.count) {
            if (st->vault.count >= tobra::max_entries) {
                tobra::set_message(msg, sizeof msg, "Vault entry limit reached");
            } else {
                tobra::fresh_id(entry.id);
                index = st->vault.count;
                st->vault.entries[index] = entry;
                st->vault.count++;
                saved = save_vault(st, {tobra::vault_change_kind::add, entry.id}, msg);
                if (saved) {
                    select_account(st, entry.id);
                    done = "Account saved";
                } else {
                    st->vault.count--;
                    tobra::wipe(&st->vault.entries[index], sizeof(tobra_entry));
                }
            }
        } else {
            old = st->vault.entries[index];
            orven_tobra_copy_str(entry.id, sizeof entry.id, old.id);
            st->vault.entries[index] = entry;
            // The form opened with this window's counter: left as it was, it
            // yields to the steps another window has made meanwhile.
            const bool untouched = entry.counter == old.counter;
            saved = save_vault(st, {.kind = tobra::vault_change_kind::update, .id = entry.id, .counter_untouched = untouched},
                               msg);
            if (saved) {
                select_account(st, entry.id);
                done = "Account updated";
            } else {
                st->vault.entries[index] = old;
            }
        }
        if (!saved && !msg[0]) tobra::set_message(msg, sizeof msg, "Failed to save vault");
    }
    tobra::wipe(&entry, sizeof entry);
    tobra::wipe(&old, sizeof old);
    if (saved) {
        tobra_wipe_form_inputs(st);
        tobra_rebuild_filter(st);
        st->view = tobra_view::VIEW_ACCOUNTS;
        tobra::toast(st, done, 1600);
    } else {
        orven_tobra_copy_str(st->form_status, sizeof st->form_status, msg);
        tobra::show_form_status(st);
    }
    tobra::redraw(st);
}

void tobra_confirm_delete(tobra_state* st) {
    tobra::touch(st);
    int32_t i = st->delete_index;
    if (i >= 0 && i < st->vault.count) {
        tobra_entry copy = st->vault.entries[i];
        int32_t n = st->vault.count;
        memmove(&st->vault.entries[i], &st->vault.entries[i + 1], sizeof(tobra_entry) * static_cast<size_t>(n - 1 - i));
        tobra::wipe(&st->vault.entries[n - 1], sizeof(tobra_entry));
        st->vault.count = n - 1;
        char msg[tobra::msg_size] = {};
        // The save has kept the selection inside the list and rebuilt the filter.
        if (save_vault(st, {tobra::vault_change_kind::remove, copy.id}, msg)) {
            st->compact_detail = false;
            tobra::toast(st, "Account deleted", 1600);
        } else {
            memmove(&st->vault.entries[i + 1], &st->vault.entries[i], sizeof(tobra_entry) * static_cast<size_t>(n - 1 - i));
            st->vault.entries[i] = copy;
            st->vault.count = n;
            toast_failure(st, msg, "Failed to delete entry");
        }
        tobra::wipe(&copy, sizeof copy);
    }
    st->view = tobra_view::VIEW_ACCOUNTS;
    tobra::redraw(st);
}

void tobra_next_hotp_counter(tobra_state* st) {
    tobra::touch(st);
    if (!tobra::has_selection(st)) return;
    tobra_entry& e = st->vault.entries[st->selection];
    if (e.type != 1) return;
    e.counter++;
    char msg[tobra::msg_size] = {};
    if (save_vault(st, {tobra::vault_change_kind::counter_step, e.id}, msg)) {
        tobra::toast(st, "HOTP counter incremented", 1400);
    } else {
        e.counter--;
        toast_failure(st, msg, "Failed to save HOTP counter");
    }
    tobra::redraw(st);
}

void tobra_copy_selected(tobra_state* st) {
    tobra::touch(st);
    if (!tobra::has_selection(st)) return;
    char code[tobra::code_size] = {};
    // An account that gives no code is refused before its counter is stepped.
    if (!tobra::entry_code(&st->vault.entries[st->selection], code, nullptr)) {
        tobra::toast(st, "Failed to generate code", 1800);
        tobra::redraw(st);
        return;
    }
    tobra::wipe(code, sizeof code);
    const char* const* writer = clipboard_writer();
    if (!writer) {
        tobra::toast(st, "Clipboard copy failed (install xclip or xsel)", 2200);
        tobra::redraw(st);
        return;
    }
    char id[sizeof(tobra_entry::id)];
    orven_tobra_copy_str(id, sizeof id, st->vault.entries[st->selection].id);
    // A HOTP code leaves the window only once its step is saved, under the
    // lock that reads the counter as other windows left it: no two windows
    // hand out the same code.
    const bool step = st->vault.entries[st->selection].type == 1;
    bool saved = false;
    char msg[tobra::msg_size] = {};
    if (step) {
        st->vault.entries[st->selection].counter++;
        saved = save_vault(st, {tobra::vault_change_kind::counter_step, id}, msg);
    }
    const int32_t at = tobra::find_entry(st->vault, id);
    const bool have_code = at >= 0 && handed_out_code(st->vault.entries[at], code);
    bool copied = false;
    if (have_code) {
        base::ChildResult r = base::run_with_input(writer, code, tobra::helper_timeout_ms);
        copied = r.wrote_all && r.succeeded();
    }
    tobra::wipe(code, sizeof code);
    // The copied code counts as used even when the new counter cannot be
    // saved; with nothing saved and nothing copied the step is undone.
    if (step && !saved && !copied && at >= 0) st->vault.entries[at].counter--;
    if (!have_code)
        tobra::toast(st, "Failed to generate code", 1800);
    else if (!copied)
        tobra::toast(st, "Clipboard copy failed (install xclip or xsel)", 2200);
    else if (st->vault.entries[at].type != 1)
        tobra::toast(st, "Code copied to clipboard", 1600);
    else if (saved)
        tobra::toast(st, "Copied code & incremented HOTP counter", 1800);
    else
        toast_failure(st, msg, "Failed to save HOTP counter");
    tobra::redraw(st);
}
