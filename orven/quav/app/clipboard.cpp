// Copy through xclip or xsel, paste from the toolkit's clipboard.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/process.h"
#include "base/text.h"
#include "orven/plat/run.h"
#include "orven/quav/app/app.h"
#include "orven/quav/core/entry.h"
#include "orven/quav/core/text.h"
#include "orven/quav/app/text_field.h"

namespace quav {

namespace {

// A writer that has not taken the text by then counts as failed, so a hung
// one cannot freeze the window.
constexpr int kClipboardWriterTimeoutMs = 5000;

// Runs one clipboard writer with text on its standard input; true when it
// exited with status 0.
bool copy_to_clipboard_cmd(const char* cmd, const char* const* argv, const char* text) {
    // A writer that is not installed counts as a failure without starting a process, which lets
    // the caller try the next one.
    if (!orven_have_cmd(cmd)) return false;
    return base::run_with_input(argv, text, kClipboardWriterTimeoutMs).succeeded();
}

// Pushes the stack up one level and keeps X as it was, so the old T is lost; x=1, y=2, z=3, t=4
// becomes y=1, z=2, t=3 with x still 1.
void lift_stack(quav_state& m) {
    m.t = m.z;
    m.z = m.y;
    m.y = m.x;
}

}  // namespace

// Tries xclip on the clipboard selection first; only if that succeeds is the primary selection
// also set, and that result is ignored; xsel is the fallback.
bool copy_text_to_clipboard(const char* text) {
    static const char* const kClip[] = {"xclip", "-i", "-selection", "clipboard", nullptr};
    static const char* const kPrimary[] = {"xclip", "-i", "-selection", "primary", nullptr};
    static const char* const kXsel[] = {"xsel", "--clipboard", "--input", nullptr};
    if (copy_to_clipboard_cmd("xclip", kClip, text)) {
        copy_to_clipboard_cmd("xclip", kPrimary, text);
        return true;
    }
    return copy_to_clipboard_cmd("xsel", kXsel, text);
}

void copy_x_action(quav_app* app) {
    quav_state& m = app->model;
    char text[96] = "";
    bool formatted = true;
    // A pending entry is committed before copying so the copied text matches the value X now
    // holds.
    if (m.entry_active) {
        double v = 0.0;
        if (orven_quav_parse_number_str(m.entry, &v)) {
            m.x = quav_nz(v);
            m.lift = true;
            m.entry_active = false;
            m.entry[0] = '\0';
        } else {
            base::copy_bounded(m.error, "Error: Syntax");
            // An entry that does not parse is copied as typed with the trailing underscore cursor,
            // cut to 48 characters so the result fits in text.
            std::snprintf(text, sizeof text, "%.48s_", m.entry);
            formatted = false;
        }
    }
    if (formatted) format_value(m, m.disp_mode, m.digits, text, sizeof text, m.x);
    if (text[0] && copy_text_to_clipboard(text)) {
        char msg[160];
        std::snprintf(msg, sizeof msg, "%s: %s", tovui_tr("Copied to clipboard"), text);
        tovui_show_toast(app->win, msg, 1500);
    } else {
        quav_toast(app, "No clipboard helper (xclip/xsel)", 1800);
    }
    // Redraws even when nothing was copied, because committing the entry or setting the error
    // changed the display.
    tovui_request_redraw(app->win);
}

void paste_x_action(quav_app* app) {
    quav_state& m = app->model;
    char buf[128] = "";
    if (!tovui_clipboard_get(app->win, buf, sizeof buf) || buf[0] == '\0') {
        quav_toast(app, "No valid number in clipboard", 1500);
        return;
    }
    // When a text field has focus, the paste goes into that field as text rather than onto the
    // stack.
    if (app->focus == quav_focus::FOCUS_NUM_FIELD) {
        append_utf8_filtered(app->num_field, sizeof app->num_field, buf, true);
        tovui_request_redraw(app->win);
        return;
    }
    if (app->focus == quav_focus::FOCUS_FUNC_SEARCH) {
        append_utf8_filtered(app->func_search, sizeof app->func_search, buf, false);
        rebuild_func_filter(app);
        tovui_request_redraw(app->win);
        return;
    }
    if (app->focus == quav_focus::FOCUS_SAVE_TITLE && app->modal == quav_modal_kind::MODAL_SAVE) {
        append_utf8_filtered(app->save_title, sizeof app->save_title, buf, false);
        tovui_request_redraw(app->win);
        return;
    }
    // Trims in place so surrounding whitespace or a trailing newline from the clipboard does not
    // stop the whole-string check below.
    base::copy_bounded(buf, base::trim(buf));
    char* end = nullptr;
    double v = std::strtod(buf, &end);
    // The whole buffer must be one number: for "12abc" end stops at 'a' and the paste is rejected,
    // and values such as "inf" fail the finiteness test.
    if (buf[0] == '\0' || *end != '\0' || !std::isfinite(v)) {
        quav_toast(app, "No valid number in clipboard", 1600);
        return;
    }
    double entry_value = 0.0;
    // A valid pending entry is committed and then lifted, so it ends up in Y under the pasted
    // value: with entry "5", pasting 7 gives y=5 and x=7.
    if (m.entry_active && orven_quav_parse_number_str(m.entry, &entry_value)) {
        m.x = quav_nz(entry_value);
        m.entry_active = false;
        m.entry[0] = '\0';
        m.error[0] = '\0';
        lift_stack(m);
    } else {
        // An entry that does not parse is dropped: the pasted value replaces
        // what it showed.
        m.entry_active = false;
        m.entry[0] = '\0';
        m.error[0] = '\0';
        // Lifts only if the last operation asked for it, so the pasted value replaces X instead of
        // pushing it.
        if (m.lift) lift_stack(m);
    }
    // Set so that the next entry pushes the pasted value up rather than overwriting it.
    m.lift = true;
    m.x = quav_nz(v);
    save_quav_state(app);
    tovui_request_redraw(app->win);
}

}  // namespace quav
