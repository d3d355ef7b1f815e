/*
 * Applies the keyboard config to the session. It optionally saves first, then chooses fcitx5 or
 * XKB and writes the environment file. It pushes the input-method variables to the D-Bus
 * activation and systemd user environments and to this process, and programs the X keyboard with
 * setxkbmap. It then writes fcitx5's files and reloads or starts fcitx5, signals consumers and
 * rereads the runtime state. After a file failure the remaining steps still run, only the first
 * failure is reported, and the result is true only when none was noted. Commands that are absent
 * are skipped, and most are run with a time limit.
 */
#include "orven/kbd/core/apply.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/env.h"
#include "orven/kbd/core/backend_state.h"
#include "orven/kbd/core/layout_name.h"
#include "orven/kbd/core/rules_names.h"
#include "orven/kbd/core/x_server.h"
#include "orven/kbd/files/fcitx5_files.h"
#include "orven/kbd/files/kbd_paths.h"
#include "orven/kbd/files/keyboard_conf.h"
#include "orven/kbd/files/safe_write.h"
#include "tovui/i18n/i18n.h"

namespace kbd {
namespace {

// Time limits in milliseconds for the commands run below.
constexpr int session_push_ms = 500;
constexpr int setxkbmap_ms = 2000;
constexpr int remote_reload_ms = 1000;

constexpr std::string_view env_fcitx5 =
    "# Managed by orven-kbd\n"
    "export ORVEN_KBD_BACKEND=\"fcitx5\"\n"
    "export GTK_IM_MODULE=\"fcitx\"\n"
    "export QT_IM_MODULE=\"fcitx\"\n"
    "export XMODIFIERS=\"@im=fcitx\"\n"
    "export SDL_IM_MODULE=\"fcitx\"\n";
constexpr std::string_view env_xkb =
    "# Managed by orven-kbd\n"
    "export ORVEN_KBD_BACKEND=\"xkb\"\n"
    "unset GTK_IM_MODULE QT_IM_MODULE XMODIFIERS SDL_IM_MODULE || true\n";

struct im_variable {
    const char* name;
    const char* value;
};
// The same four variables are set or cleared in every environment the apply touches.
constexpr im_variable im_variables[] = {
    {"GTK_IM_MODULE", "fcitx"},
    {"QT_IM_MODULE", "fcitx"},
    {"XMODIFIERS", "@im=fcitx"},
    {"SDL_IM_MODULE", "fcitx"},
};

// Keeps the first failure of an apply, as the user reads it: which file, and
// the system's reason. The steps after a failure still run.
void note_failure(std::string& failure, const char* msgid, const std::string& path, int error) {
    // Later failures are dropped, so the user sees the first one.
    if (!failure.empty()) return;
    const char* format = tovui_tr(msgid);
    const char* reason = std::strerror(error);
    // The first snprintf only measures. The second writes into the string, including the
    // terminator the string keeps past its size.
    std::string text(std::snprintf(nullptr, 0, format, path.c_str(), reason), '\0');
    std::snprintf(text.data(), text.size() + 1, format, path.c_str(), reason);
    failure = std::move(text);
}

// Writes one file of the apply, whole or not at all: a failure leaves the old
// file and is noted.
bool write_file(const std::string& path, std::string_view text, std::string& failure) {
    base::ReplaceResult result;
    if (!make_parent_dirs(path, false)) {
        // A parent directory that cannot be created counts as a failed create step, with errno as
        // its reason.
        result = {base::ReplaceStep::create, errno};
    } else {
        result = base::replace_file(path, text, file_options);
    }
    if (!result) note_failure(failure, "Failed to write %s: %s", path, result.error);
    return static_cast<bool>(result);
}

// Rewrites a file from its current text (nothing when it does not exist). A
// file that exists but cannot be read is left alone, and noted: its settings
// would be lost.
template <typename Make>
void rewrite_file(const std::string& path, Make make, std::string& failure) {
    std::string old;
    if (base::read_regular_file(path, old)) {
        write_file(path, make(std::optional<std::string>(std::move(old))), failure);
        return;
    }
    // errno is saved right after the failed read, before access() can overwrite it.
    const int error = errno;
    // An existing file that cannot be read is neither rewritten nor created from nothing.
    if (::access(path.c_str(), F_OK) == 0) {
        note_failure(failure, "Failed to read %s: %s", path, error);
        return;
    }
    write_file(path, make(std::nullopt), failure);
}

void write_kbd_env(bool fcitx5, std::string& failure) {
    const std::string path = suite_config_file("kbd.env");
    // An empty path skips the file without noting a failure.
    if (!path.empty()) write_file(path, kbd_env_text(fcitx5), failure);
}

void push_session_environment(bool fcitx5) {
    // ORVEN_NO_DBUS=1 skips both the D-Bus and the systemctl pushes.
    if (base::env_is("ORVEN_NO_DBUS", "1")) return;
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") && have_command("dbus-update-activation-environment")) {
        words argv{"dbus-update-activation-environment", "--systemd",
                   std::string("ORVEN_KBD_BACKEND=") + (fcitx5 ? "fcitx5" : "xkb")};
        for (const im_variable& var : im_variables) {
            // For XKB the variables are pushed with empty values rather than removed.
            argv.push_back(std::string(var.name) + "=" + (fcitx5 ? var.value : ""));
        }
        // If the call with --systemd fails, it is retried once without that flag, which erasing
        // the second word removes.
        if (run_words(argv, session_push_ms) != 0) {
            argv.erase(argv.begin() + 1);
            run_words(argv, session_push_ms);
        }
    }
    if (have_command("systemctl")) {
        if (fcitx5) {
            words argv{"systemctl", "--user", "set-environment", "ORVEN_KBD_BACKEND=fcitx5"};
            for (const im_variable& var : im_variables) argv.push_back(std::string(var.name) + "=" + var.value);
            run_words(argv, session_push_ms);
        } else {
            // For XKB the backend is set to xkb and the four variables are unset in the user
            // manager.
            run_words({"systemctl", "--user", "set-environment", "ORVEN_KBD_BACKEND=xkb"}, session_push_ms);
            words argv{"systemctl", "--user", "unset-environment"};
            for (const im_variable& var : im_variables) argv.emplace_back(var.name);
            run_words(argv, session_push_ms);
        }
    }
}

void set_own_environment(bool fcitx5) {
    ::setenv("ORVEN_KBD_BACKEND", fcitx5 ? "fcitx5" : "xkb", 1);
    for (const im_variable& var : im_variables) {
        if (fcitx5) {
            ::setenv(var.name, var.value, 1);
        } else {
            ::unsetenv(var.name);
        }
    }
}

void program_x_keyboard(const kbd_app& app, bool fcitx5) {
    // Skipped without a DISPLAY or a setxkbmap command.
    if (!base::env_nonempty("DISPLAY") || !have_command("setxkbmap")) return;
    std::string kept;
    {
        // The options already in the server's XKB rules property are read, and those that
        // kept_xkb_options selects are kept, because setxkbmap clears all options first. The
        // connection is closed before setxkbmap runs.
        const x_connection connection(app.display);
        if (const std::optional<std::string> rules = read_xkb_rules_prop(connection.get())) {
            if (const auto options = orven_kbd_rules_field(*rules, rules_field_options)) {
                kept = kept_xkb_options(*options);
            }
        }
    }
    run_words(setxkbmap_words(app.config, fcitx5, kept), setxkbmap_ms);
}

void configure_fcitx5(kbd_app& app, bool fcitx5, std::string& failure) {
    // Whether fcitx5 runs is read before anything changes. For XKB, a running fcitx5 is only sent
    // -e.
    const bool running = query_fcitx5_running(app.fcitx5_installed, nullptr);
    if (!fcitx5) {
        if (running && have_command("fcitx5-remote")) run_words({"fcitx5-remote", "-e"}, remote_reload_ms);
        return;
    }
    const std::string dir = fcitx5_config_dir();
    if (!dir.empty()) {
        rewrite_file(dir + "/config", rewrite_fcitx5_config, failure);

        const std::string profile_path = dir + "/profile";
        const fcitx5_profile profile = make_fcitx5_profile(app.config);
        // The xcb override is allowed only with at least two keyboard items in the profile and a
        // profile directory that could be made.
        const bool allow_override = profile.keyboard_items >= 2 && make_parent_dirs(profile_path, false);
        write_file(profile_path, profile.text, failure);

        rewrite_file(
            dir + "/conf/xcb.conf",
            [allow_override](const std::optional<std::string>& old) { return rewrite_xcb_conf(old, allow_override); },
            failure);
    }
    // A running fcitx5 is reloaded with -r. Otherwise it is started with -d, without waiting for
    // it.
    if (running) {
        if (have_command("fcitx5-remote")) run_words({"fcitx5-remote", "-r"}, remote_reload_ms);
    } else if (have_command("fcitx5")) {
        spawn_words({"fcitx5", "-d"});
    }
}

}  // namespace

std::string_view kbd_env_text(bool fcitx5) { return fcitx5 ? env_fcitx5 : env_xkb; }

words setxkbmap_words(const kbd_config& config, bool fcitx5, const std::string& kept_options) {
    // For fcitx5 only the first XKB layout goes to setxkbmap, and for XKB at most four. Input
    // methods and invalid names are skipped and do not count. For example, with XKB and [us, an
    // input method, fr, de, ru, it], the layouts are us, fr, de and ru, and it is dropped.
    const size_t taken_max = fcitx5 ? 1 : 4;
    std::string layouts;
    std::string variants;
    size_t taken = 0;
    for (const std::string& layout : config.layouts) {
        if (taken == taken_max) break;
        if (is_input_method(layout) || !orven_kbd_layout_valid(layout)) continue;
        const layout_parts parts = split_layout(layout);
        if (taken) {
            layouts += ',';
            variants += ',';
        }
        layouts += parts.base;
        variants += parts.variant;
        ++taken;
    }
    // With no usable layout the keyboard falls back to "us" with an empty variant.
    if (taken == 0) layouts = "us";
    // An empty -option clears the server's options before the kept ones are added back.
    words argv{"setxkbmap", "-layout", layouts, "-variant", variants, "-option", ""};
    if (!kept_options.empty()) {
        argv.emplace_back("-option");
        argv.push_back(kept_options);
    }
    // Ctrl+Space switches XKB groups only when XKB handles two or more layouts.
    if (!fcitx5 && taken >= 2) {
        argv.emplace_back("-option");
        argv.emplace_back("grp:ctrl_space_toggle");
    }
    return argv;
}

bool apply_keyboard_config(kbd_app& app, bool save, std::string& failure) {
    failure.clear();
    // A failed save stops the apply before any other step runs.
    if (save && !save_keyboard_config(app.config)) {
        failure = tovui_tr("Failed to save keyboard config");
        return false;
    }
    // fcitx5 is detected again on each apply, so the choice follows the current installation.
    app.fcitx5_installed = orven_kbd_detect_fcitx5_installed();
    const bool fcitx5 = app.fcitx5_installed && app.config.backend != kbd_backend_choice::BACKEND_XKB;
    write_kbd_env(fcitx5, failure);
    push_session_environment(fcitx5);
    set_own_environment(fcitx5);
    program_x_keyboard(app, fcitx5);
    configure_fcitx5(app, fcitx5, failure);
    signal_kbd_consumers();
    // The runtime state is reread last, after every change above.
    refresh_runtime_state(app);
    return failure.empty();
}

}  // namespace kbd
