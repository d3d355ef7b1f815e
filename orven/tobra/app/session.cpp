// Setup, unlock with its throttle, master-key change, locking, the window
// timer and the wiping of every secret held in memory.
#include <openssl/crypto.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "orven/tobra/core/otp.h"
#include "orven/tobra/files/vault_file.h"
#include "orven/tobra/app/state.h"

// Points at main's live state from just after it is made until state_deleter clears it, so that
// on_atexit_wipe can reach it.
tobra_state* g_tobra_cleanup = nullptr;

namespace {

// Four ticks a second, so a new second or countdown value is drawn within a quarter second of its
// start.
constexpr int kTimerMs = 250;

// Seconds of lock-out after the n-th wrong key in a row (none before the 3rd).
int lockout_delay(int32_t failures) {
    // Failures 1 and 2 cost nothing, the 3rd costs 1 s, the 4th 2 s, and the 5th and each later
    // one 5 s.
    if (failures < 3) return 0;
    if (failures == 3) return 1;
    if (failures == 4) return 2;
    return 5;
}

void wipe_vault(tobra_state* st) {
    // The whole vault record, key and accounts included, goes in one wipe; each lock, close and
    // failed setup reaches it through here.
    tobra::wipe(&st->vault, sizeof st->vault);
    tobra::otp_release();
}

void show_accounts(tobra_state* st) {
    // The filter is rebuilt before the switch so the list matches the current search, and the
    // timer restarts now that the vault is open.
    tobra_rebuild_filter(st);
    st->view = tobra_view::VIEW_ACCOUNTS;
    tobra_update_timer(st);
}

}  // namespace

int64_t tobra::now() { return static_cast<int64_t>(time(nullptr)); }

void tobra::redraw(tobra_state* st) {
    if (st->window) tovui_request_redraw(st->window);
}

void tobra::toast(tobra_state* st, const char* msgid, int ms) {
    if (st->window && msgid && *msgid) tovui_show_toast(st->window, tovui_tr(msgid), ms);
}

void tobra::touch(tobra_state* st) {
    // Only an unlocked vault counts activity; last_activity stays 0 while locked, and on_timer
    // skips the idle check when it is 0.
    if (st->vault.unlocked) st->last_activity = tobra::now();
}

bool tobra::vault_file_exists(const tobra_state* st) {
    struct stat sb;
    // An empty path never counts, and a directory or other non-regular file counts as absent,
    // which leads to setup.
    return st->vault_path[0] && stat(st->vault_path, &sb) == 0 && S_ISREG(sb.st_mode);
}

void tobra_wipe_chkey_inputs(tobra_state* st) {
    tobra::wipe(st->chkey_current, sizeof st->chkey_current);
    tobra::wipe(st->chkey_new, sizeof st->chkey_new);
    tobra::wipe(st->chkey_confirm, sizeof st->chkey_confirm);
    st->chkey_show = false;
    st->chkey_focus = 0;
    st->chkey_status[0] = '\0';
}

void tobra_wipe_form_inputs(tobra_state* st) {
    tobra::wipe(st->form_uri, sizeof st->form_uri);
    tobra::wipe(st->form_issuer, sizeof st->form_issuer);
    tobra::wipe(st->form_account, sizeof st->form_account);
    tobra::wipe(st->form_secret, sizeof st->form_secret);
    tobra::wipe(st->form_period, sizeof st->form_period);
    tobra::wipe(st->form_counter, sizeof st->form_counter);
    st->form_show_secret = false;
    st->form_status[0] = '\0';
}

// Clears every key buffer, both forms and the vault; it only overwrites, so main's close, atexit
// and deleter paths may each call it again.
void tobra_wipe_all(tobra_state* st) {
    tobra::wipe(st->key_input, sizeof st->key_input);
    tobra::wipe(st->key_confirm, sizeof st->key_confirm);
    st->show_key = false;
    st->auth_focus = 0;
    tobra_wipe_form_inputs(st);
    tobra_wipe_chkey_inputs(st);
    wipe_vault(st);
    st->last_activity = 0;
}

void tobra_update_timer(tobra_state* st) {
    if (!st->window) return;
    // The timer runs while unlocked (idle lock, code refresh) or during a lockout (countdown), and
    // is stopped with period 0 otherwise.
    if (st->vault.unlocked || tobra::now() < st->lockout_until)
        tovui_set_timer_ms(st->window, kTimerMs, on_timer, st);
    else
        tovui_set_timer_ms(st->window, 0, nullptr, nullptr);
}

void tobra_lock_now(tobra_state* st, const char* toast_msgid) {
    tobra_wipe_all(st);
    st->search[0] = '\0';
    st->filter_count = 0;
    st->selection = -1;
    st->status[0] = '\0';
    st->search_focused = false;
    st->compact_detail = false;
    st->list_scroll = 0;
    // The file is checked again, since it may have been removed while the vault was open.
    st->view = tobra::vault_file_exists(st) ? tobra_view::VIEW_UNLOCK : tobra_view::VIEW_SETUP;
    tobra_update_timer(st);
    tobra::toast(st, toast_msgid, 2200);
    tobra::redraw(st);
}

void on_timer(tovui_window*, void* ctx) {
    auto* st = static_cast<tobra_state*>(ctx);
    int64_t now = tobra::now();
    if (st->vault.unlocked) {
        // The - 1 makes the lock fire at exactly idle_lock_seconds: with 60 and last_activity 100,
        // at now 160 the 60 > 59 test passes.
        if (st->last_activity > 0 && now - st->last_activity > tobra::idle_lock_seconds - 1) {
            tobra_lock_now(st, "Vault auto-locked due to inactivity");
            return;
        }
        // Ticks that fall within an already drawn second cause no redraw.
        if (now != st->last_drawn_second) tobra::redraw(st);
        return;
    }
    // Redraws only when the whole seconds left differ from the countdown last shown.
    if (now < st->lockout_until) {
        if (static_cast<int32_t>(st->lockout_until - now) != st->shown_countdown) tobra::redraw(st);
        return;
    }
    // The lockout is over: the wait message is cleared once, and update_timer then stops the
    // timer, as the vault is locked and no lockout remains.
    if (st->shown_countdown != 0) {
        st->status[0] = '\0';
        tobra::redraw(st);
    }
    tobra_update_timer(st);
}

void tobra_submit_setup(tobra_state* st) {
    char msg[tobra::msg_size] = {};
    bool ok = false;
    if (strcmp(st->key_input, st->key_confirm) != 0)
        tobra::set_message(msg, sizeof msg, "Master keys do not match");
    else if (!st->vault_path[0])
        tobra::set_message(msg, sizeof msg, "Invalid vault path");
    else if (tobra::check_new_key(st->key_input, msg)) {
        // A vault made from setup starts with no failed-unlock history or lockout.
        wipe_vault(st);
        st->failed_unlocks = 0;
        st->lockout_until = 0;
        st->last_activity = 0;
        orven_tobra_copy_str(st->vault.key, sizeof st->vault.key, st->key_input);
        st->vault.unlocked = true;
        st->last_activity = tobra::now();
        tobra::vault_save_result r = tobra::save_change(st, {tobra::vault_change_kind::create}, msg);
        ok = r == tobra::vault_save_result::saved;
        // Any result other than saved wipes the vault again, so no unlocked state without a saved
        // file remains.
        if (!ok) {
            wipe_vault(st);
            st->last_activity = 0;
        }
        // Another window created the vault meanwhile: this one is to unlock it.
        if (r == tobra::vault_save_result::changed_elsewhere) {
            tobra::wipe(st->key_input, sizeof st->key_input);
            tobra::wipe(st->key_confirm, sizeof st->key_confirm);
            st->auth_focus = 0;
            st->view = tobra_view::VIEW_UNLOCK;
        }
    }
    if (!ok) {
        if (!msg[0]) tobra::set_message(msg, sizeof msg, "Failed to create encrypted vault");
        orven_tobra_copy_str(st->status, sizeof st->status, msg);
        tobra::redraw(st);
        return;
    }
    tobra::wipe(st->key_input, sizeof st->key_input);
    tobra::wipe(st->key_confirm, sizeof st->key_confirm);
    st->show_key = false;
    st->auth_focus = 0;
    st->status[0] = '\0';
    st->selection = -1;
    st->compact_detail = false;
    show_accounts(st);
    tobra::toast(st, "Encrypted vault created", 1800);
    tobra::redraw(st);
}

void tobra_submit_unlock(tobra_state* st) {
    char msg[tobra::msg_size] = {};
    int64_t now = tobra::now();
    bool ok = false;
    // An empty key or path is refused before vault_load and does not count as a failure.
    if (!st->vault_path[0] || !st->key_input[0]) {
        tobra::set_message(msg, sizeof msg, "Enter your master key");
    } else if (now < st->lockout_until) {
        // During a lockout the attempt is refused without reading the vault and is not counted.
        tobra::set_message_int(msg, sizeof msg, "Too many attempts. Wait %ds", static_cast<int>(st->lockout_until - now));
    } else {
        // Results other than wrong key and OK keep vault_load's message, or the generic one below,
        // and do not add to failed_unlocks.
        tobra_load_result r = tobra::vault_load(st->vault_path, st->key_input, &st->vault, msg);
        if (r == tobra_load_result::LOAD_WRONG_KEY) {
            // Counted from the answer, not from the start of a slow key derivation.
            now = tobra::now();
            // Counts wrong keys in a row; only a successful unlock or setup sets it back to 0.
            st->failed_unlocks++;
            int delay = lockout_delay(st->failed_unlocks);
            if (delay > 0) {
                st->lockout_until = now + delay;
                tobra::set_message_int(msg, sizeof msg, "Incorrect master key. Wait %ds", delay);
            } else {
                tobra::set_message(msg, sizeof msg, "Incorrect master key");
            }
        } else if (r == tobra_load_result::LOAD_OK) {
            ok = true;
        }
    }
    if (!ok) {
        // The typed key is wiped after every failed attempt, whatever the reason.
        tobra::wipe(st->key_input, sizeof st->key_input);
        if (!msg[0]) tobra::set_message(msg, sizeof msg, "Incorrect master key");
        orven_tobra_copy_str(st->status, sizeof st->status, msg);
        // Starts the timer when a lockout has just begun, so the countdown redraws and later
        // clears.
        tobra_update_timer(st);
        tobra::redraw(st);
        return;
    }
    // The vault's key field keeps the key, as the input buffers are wiped next.
    orven_tobra_copy_str(st->vault.key, sizeof st->vault.key, st->key_input);
    st->vault.unlocked = true;
    st->failed_unlocks = 0;
    st->lockout_until = 0;
    st->last_activity = tobra::now();
    tobra::wipe(st->key_input, sizeof st->key_input);
    tobra::wipe(st->key_confirm, sizeof st->key_confirm);
    st->show_key = false;
    st->auth_focus = 0;
    st->status[0] = '\0';
    st->search[0] = '\0';
    st->search_focused = false;
    st->compact_detail = false;
    // The first account is selected when there is one.
    st->selection = st->vault.count > 0 ? 0 : -1;
    show_accounts(st);
    tobra::redraw(st);
}

void tobra_submit_chkey(tobra_state* st) {
    tobra::touch(st);
    char msg[tobra::msg_size] = {};
    // The length check comes first; CRYPTO_memcmp then compares the key_len bytes in time that
    // does not depend on where they differ.
    size_t cur_len = strlen(st->chkey_current), key_len = strlen(st->vault.key);
    if (strcmp(st->chkey_new, st->chkey_confirm) != 0)
        tobra::set_message(msg, sizeof msg, "New master keys do not match");
    else if (!st->vault.unlocked || !st->vault.key[0])
        tobra::set_message(msg, sizeof msg, "Vault is locked");
    else if (cur_len != key_len || CRYPTO_memcmp(st->chkey_current, st->vault.key, key_len) != 0)
        tobra::set_message(msg, sizeof msg, "Current master key is incorrect");
    else if (tobra::check_new_key(st->chkey_new, msg)) {
        // The old key is held on the stack to restore it if the rekey save fails, and is wiped
        // whichever way it ends.
        char old_key[tobra::key_size];
        orven_tobra_copy_str(old_key, sizeof old_key, st->vault.key);
        tobra::wipe(st->vault.key, sizeof st->vault.key);
        orven_tobra_copy_str(st->vault.key, sizeof st->vault.key, st->chkey_new);
        bool saved = tobra::save_change(st, {tobra::vault_change_kind::rekey, nullptr, old_key}, msg) ==
                     tobra::vault_save_result::saved;
        // On a failed save the previous key goes back into the vault record, so the key in memory
        // is the one in use before the attempt.
        if (!saved) {
            tobra::wipe(st->vault.key, sizeof st->vault.key);
            orven_tobra_copy_str(st->vault.key, sizeof st->vault.key, old_key);
        }
        tobra::wipe(old_key, sizeof old_key);
        if (saved) {
            st->last_activity = tobra::now();
            tobra_wipe_chkey_inputs(st);
            show_accounts(st);
            tobra::toast(st, "Master key updated & vault re-encrypted", 2000);
            tobra::redraw(st);
            return;
        }
        if (!msg[0]) tobra::set_message(msg, sizeof msg, "Failed to change master key");
    }
    // Errors go to the key-change card's own status line, not the main one.
    orven_tobra_copy_str(st->chkey_status, sizeof st->chkey_status, msg);
    tobra::redraw(st);
}

int on_close(tovui_window*, void* ctx) {
    // Secrets are wiped as soon as the window is asked to close, before tovui_run returns to main.
    tobra_wipe_all(static_cast<tobra_state*>(ctx));
    return 1;
}

void on_atexit_wipe() {
    // Once state_deleter has run, the global is null and nothing is touched.
    if (g_tobra_cleanup) tobra_wipe_all(g_tobra_cleanup);
}
