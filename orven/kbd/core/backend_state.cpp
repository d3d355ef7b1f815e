/*
 * Reads what the running system reports about its layouts into kbd_app's runtime fields, and
 * switches layouts through either fcitx5-remote or the X server's XKB group. refresh_runtime_state
 * is the common entry point: it detects fcitx5, asks for its current input method, queries the XKB
 * group and derives active_index from them. Each switch refreshes first, so the mode test sees the
 * present state. After a successful change it signals the other processes and refreshes again, so
 * active_index follows the change. fcitx5 mode needs a backend choice other than XKB and fcitx5
 * both installed and running; otherwise the XKB group path is used.
 */
#include "orven/kbd/core/backend_state.h"

#include <csignal>
#include <initializer_list>
#include <string>

#include "base/env.h"
#include "base/path_search.h"
#include "base/text.h"
#include "orven/kbd/core/command.h"
#include "orven/kbd/core/layout_name.h"
#include "orven/kbd/core/text_util.h"
#include "orven/kbd/core/x_server.h"
#include "orven/kbd/files/kbd_paths.h"
#include "orven/plat/run.h"
#include "tovui/i18n/i18n.h"

namespace kbd {
namespace {

// Timeouts in milliseconds: the shorter one for asking fcitx5 what is running, the longer one for
// commands that change the input method.
constexpr int remote_query_ms = 350;
constexpr int remote_switch_ms = 800;
// Upper bound for the XKB path: a layout whose group position is 4 or more is refused before the
// server is asked.
constexpr int xkb_groups_max = 4;

// fcitx5 mode for switching: not configured for XKB, installed, running.
bool fcitx5_mode(const kbd_app& app) {
    return app.config.backend != kbd_backend_choice::BACKEND_XKB && app.fcitx5_installed && app.fcitx5_running;
}

// Success means fcitx5-remote exited with 0 within remote_switch_ms; when an argument is given it
// follows the option.
bool remote_run(const char* option, const std::string* argument) {
    words argv{"fcitx5-remote", option};
    if (argument) argv.push_back(*argument);
    return run_words(argv, remote_switch_ms) == 0;
}

// Other processes are told before the refresh, and both steps follow every successful switch.
void notify_and_refresh(kbd_app& app) {
    signal_kbd_consumers();
    refresh_runtime_state(app);
}

// A failed switch, with its reason for whoever asked for one.
bool switch_failed(std::string* failure, const char* msgid) {
    if (failure) *failure = tovui_tr(msgid);
    return false;
}

}  // namespace

// PATH is tried first, then fixed install locations resolved through system_path, so an fcitx5
// outside PATH is still found.
bool orven_kbd_detect_fcitx5_installed() {
    std::string found;
    if (base::find_on_path("fcitx5", found)) return true;
    for (const char* fallback : {"/usr/bin/fcitx5", "/usr/local/bin/fcitx5", "/usr/pkg/bin/fcitx5"}) {
        if (base::is_executable_file(system_path(fallback))) return true;
    }
    return false;
}

// im is cleared first, so it stays empty on every false return, including a blank reply. Capture
// uses a 128-byte capacity, and the stored name is cut to 63 characters.
bool query_fcitx5_running(bool installed, std::string* im) {
    if (im) im->clear();
    if (!installed || !have_command("fcitx5-remote")) return false;
    std::string output;
    if (run_words_capture({"fcitx5-remote", "-n"}, output, 128, remote_query_ms) != 0) return false;
    const std::string_view name = base::trim(output, line_blanks);
    if (name.empty()) return false;
    if (im) *im = std::string(name.substr(0, 63));
    return true;
}

// Counts the valid, non-input-method layouts before index. Example: for us, an input method, de,
// the de row is group 1 and the input-method row gets -1.
int xkb_group_of(const kbd_config& config, int index) {
    if (index < 0 || index >= config.count()) return -1;
    const std::string& wanted = config.layouts[static_cast<size_t>(index)];
    if (is_input_method(wanted) || !orven_kbd_layout_valid(wanted)) return -1;
    int group = 0;
    for (int i = 0; i < index; ++i) {
        const std::string& layout = config.layouts[static_cast<size_t>(i)];
        if (!is_input_method(layout) && orven_kbd_layout_valid(layout)) ++group;
    }
    return group;
}

int active_index_for(const kbd_app& app) {
    const int count = app.config.count();
    // A match ends the search; fcitx5 mode never falls back to the XKB group
    // (fcitx5 keeps the server on one group), only to the first row.
    if (fcitx5_mode(app) && !app.current_im.empty()) {
        for (int i = 0; i < count; ++i) {
            if (fcitx5_item_name(app.config.layouts[static_cast<size_t>(i)]) == app.current_im) return i;
        }
    } else {
        for (int i = 0; i < count; ++i) {
            if (xkb_group_of(app.config, i) == app.xkb_group) return i;
        }
    }
    // An empty list gives -1.
    return count > 0 ? 0 : -1;
}

void refresh_runtime_state(kbd_app& app) {
    app.fcitx5_installed = orven_kbd_detect_fcitx5_installed();
    app.fcitx5_running = query_fcitx5_running(app.fcitx5_installed, &app.current_im);
    // Group 0 of 1 is what the fields receive unless query_xkb_state writes other values.
    int group = 0;
    int count = 1;
    {
        // The connection lives only for this query.
        const x_connection display(app.display);
        query_xkb_state(display.get(), group, count);
    }
    app.xkb_group = group;
    app.xkb_group_count = count;
    app.active_index = active_index_for(app);
}

// Out-of-range indices fail before anything is queried. The server's own group count is checked
// because it holds the layouts last applied, which may be fewer than the list: with three rows but
// two applied, group 2 cannot be locked.
bool activate_layout_at(kbd_app& app, int index) {
    if (index < 0 || index >= app.config.count()) return false;
    refresh_runtime_state(app);
    const std::string& layout = app.config.layouts[static_cast<size_t>(index)];
    if (fcitx5_mode(app) && have_command("fcitx5-remote")) {
        if (!orven_kbd_layout_valid(layout)) return false;
        const std::string im = fcitx5_item_name(layout);
        if (!remote_run("-s", &im)) return false;
    } else {
        const int group = xkb_group_of(app.config, index);
        if (group < 0 || group >= xkb_groups_max) return false;
        const x_connection display(app.display);
        if (!display.get()) return false;
        int current = 0;
        int count = 1;
        query_xkb_state(display.get(), current, count);
        if (group >= count || !lock_xkb_group(display.get(), group)) return false;
    }
    notify_and_refresh(app);
    return true;
}

// In fcitx5 mode with two or more rows, the row after active_index is tried, wrapping round, or
// row 0 when none is active. If that fails or the list is shorter, fcitx5-remote -t toggles
// instead.
bool switch_next_layout(kbd_app& app, std::string* failure) {
    refresh_runtime_state(app);
    if (fcitx5_mode(app)) {
        const int count = app.config.count();
        if (count >= 2) {
            const int next = app.active_index < 0 ? 0 : (app.active_index + 1) % count;
            if (activate_layout_at(app, next)) return true;
        }
        if (!have_command("fcitx5-remote"))
            return switch_failed(failure, "Cannot switch layouts: fcitx5-remote not found");
        if (!remote_run("-t", nullptr)) return switch_failed(failure, "Cannot switch layouts: fcitx5 refused the switch");
        notify_and_refresh(app);
        return true;
    }
    {
        const x_connection display(app.display);
        if (!display.get()) return switch_failed(failure, "Cannot switch layouts: the X display cannot be opened");
        int group = 0;
        int count = 1;
        query_xkb_state(display.get(), group, count);
        // The server switches between the layouts last applied, not the edited list.
        if (count < 2) {
            return switch_failed(failure,
                                 "Cannot switch layouts: the X keyboard has one layout (apply the list first)");
        }
        // Wraps round: group 2 of 3 goes to group 0.
        if (!lock_xkb_group(display.get(), (group + 1) % count)) {
            return switch_failed(failure, "Cannot switch layouts: the X server refused the group change");
        }
    }
    notify_and_refresh(app);
    return true;
}

// Setting ORVEN_NO_SIGNAL to 1 turns this off. Otherwise the two panel processes get SIGUSR1 and
// the on-screen keyboard process gets SIGHUP.
void signal_kbd_consumers() {
    if (base::env_is("ORVEN_NO_SIGNAL", "1")) return;
    const char* const panels[] = {"orven-statusd", "halvorn-statusd"};
    orven_signal_procs(panels, 2, SIGUSR1);
    const char* const keyboard[] = {"orven-vkbd"};
    orven_signal_procs(keyboard, 1, SIGHUP);
}

}  // namespace kbd
