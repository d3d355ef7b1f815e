// The account form filled in: empty or from an account, from a parsed entry
// or from the first otpauth:// line of a text (typed, pasted or imported),
// and its period and counter steppers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/text.h"
#include "orven/tobra/app/state.h"
#include "orven/tobra/core/otpauth.h"
#include "orven/tobra/core/util.h"

void tobra_apply_entry_to_form(tobra_state* st, const tobra_entry* e, bool keep_uri) {
    if (!keep_uri) tobra::wipe(st->form_uri, sizeof st->form_uri);
    orven_tobra_copy_str(st->form_issuer, sizeof st->form_issuer, e->issuer);
    orven_tobra_copy_str(st->form_account, sizeof st->form_account, e->account);
    orven_tobra_copy_str(st->form_secret, sizeof st->form_secret, e->secret);
    st->form_type = e->type;
    st->form_algorithm = e->algorithm;
    st->form_digits = e->digits >= 6 && e->digits <= 8 ? e->digits : 6;
    snprintf(st->form_period, sizeof st->form_period, "%d", e->period >= tobra::min_period && e->period <= tobra::max_period ? e->period : tobra::default_period);
    snprintf(st->form_counter, sizeof st->form_counter, "%llu", static_cast<unsigned long long>(e->counter));
    st->form_status[0] = '\0';
}

void tobra_open_form(tobra_state* st, int32_t index) {
    tobra::touch(st);
    tobra_wipe_form_inputs(st);
    st->form_index = index;
    st->form_scroll = 0;
    st->form_status_due = false;
    if (index < 0 || index >= st->vault.count) {
        st->form_digits = 6;
        st->form_type = 0;
        st->form_algorithm = 0;
        orven_tobra_copy_str(st->form_period, sizeof st->form_period, "30");
        orven_tobra_copy_str(st->form_counter, sizeof st->form_counter, "0");
        st->form_focus = 0;
    } else {
        tobra_apply_entry_to_form(st, &st->vault.entries[index], false);
        st->form_focus = 1;
    }
    st->view = tobra_view::VIEW_FORM;
    tobra::redraw(st);
}

void tobra_step_period_or_counter(tobra_state* st, int direction) {
    tobra::touch(st);
    unsigned long long n = 0;
    if (st->form_type == 1) {
        if (!tobra::read_decimal(st->form_counter, &n))
            n = direction > 0 ? 1 : 0;
        else if (direction > 0)
            ++n;
        else if (n > 0)
            --n;
        snprintf(st->form_counter, sizeof st->form_counter, "%llu", n);
    } else {
        long period = tobra::read_decimal(st->form_period, &n) ? static_cast<long>(n > 100000 ? 100000 : n) : 30;
        period += 15L * direction;
        period = std::clamp<long>(period, tobra::min_period, tobra::max_period);
        snprintf(st->form_period, sizeof st->form_period, "%ld", period);
    }
    tobra::redraw(st);
}

namespace {

// Clipboard texts are read into this many bytes: room for the longest URI
// line and what surrounds it. A longer text is noticed (tobra::may_be_cut).
constexpr size_t kClipboardSize = 8192;

enum class uri_outcome { applied, cut, failed };

// Applies the first otpauth:// line of text to the form. A failure shows in
// form_status when report is set; a cut line always does, as it is the URI
// the user meant and must not pass for plain text.
uri_outcome apply_uri_text(tobra_state* st, std::string_view text, bool report, bool text_cut) {
    char line[tobra::uri_max + 1];
    tobra_entry entry;
    tobra::entry_reset(&entry);
    char msg[tobra::msg_size] = {};
    const tobra::uri_line found = tobra::find_otpauth_line(text, line, text_cut);
    const bool cut = found == tobra::uri_line::too_long || found == tobra::uri_line::cut_off ||
                     found == tobra::uri_line::holds_nul;
    const bool ok = found == tobra::uri_line::found && orven_tobra_parse_otpauth_uri(line, &entry, msg);
    if (ok) {
        // A line longer than the field stays out of it: a save with the
        // secret emptied would parse the cut copy again.
        if (!base::copy_bounded(st->form_uri, sizeof st->form_uri, line))
            tobra::wipe(st->form_uri, sizeof st->form_uri);
        tobra_apply_entry_to_form(st, &entry, true);
        tobra::toast(st, "Parsed otpauth:// URI into form", 1600);
        tobra::redraw(st);
    } else if (report || cut) {
        if (cut)
            tobra::set_cut_uri_message(st->form_status, sizeof st->form_status, found);
        else if (found == tobra::uri_line::none)
            tobra::set_message(st->form_status, sizeof st->form_status, "No valid otpauth:// URI found");
        else if (msg[0])
            orven_tobra_copy_str(st->form_status, sizeof st->form_status, msg);
        else
            tobra::set_message(st->form_status, sizeof st->form_status, "Invalid otpauth:// URI");
        tobra::show_form_status(st);
        tobra::redraw(st);
    }
    tobra::wipe(line, sizeof line);
    tobra::wipe(&entry, sizeof entry);
    return ok ? uri_outcome::applied : cut ? uri_outcome::cut : uri_outcome::failed;
}

// The clipboard's text, NUL bytes included, into buf; false when it holds none.
bool clipboard_text(tobra_state* st, char (&buf)[kClipboardSize], std::string_view* text) {
    size_t length = 0;
    const bool got = st->window && tovui_clipboard_get_bytes(st->window, buf, sizeof buf, &length) && length > 0;
    *text = std::string_view(buf, length);
    return got;
}

}  // namespace

bool tobra_try_apply_uri_text(tobra_state* st, const char* text, bool report) {
    return apply_uri_text(st, text ? text : "", report, false) == uri_outcome::applied;
}

void tobra_paste_uri_clipboard(tobra_state* st) {
    tobra::touch(st);
    char buf[kClipboardSize];
    std::string_view text;
    if (clipboard_text(st, buf, &text)) {
        apply_uri_text(st, text, true, tobra::may_be_cut(text.size(), sizeof buf));
    } else {
        tobra::set_message(st->form_status, sizeof st->form_status, "Clipboard is empty");
        tobra::show_form_status(st);
        tobra::redraw(st);
    }
    tobra::wipe(buf, sizeof buf);
}

void tobra_paste_into_form(tobra_state* st, char* field, size_t size) {
    char buf[kClipboardSize];
    std::string_view text;
    if (clipboard_text(st, buf, &text) &&
        apply_uri_text(st, text, false, tobra::may_be_cut(text.size(), sizeof buf)) == uri_outcome::failed) {
        buf[strcspn(buf, "\r\n")] = '\0';
        tobra_append_str(field, size, buf);
        st->form_status[0] = '\0';
    }
    tobra::wipe(buf, sizeof buf);
}
