/*
 * Forms the paths the keyboard manager uses: files under the XDG config and data directories, with
 * home-relative fallbacks, and fixed system paths that ORVEN_KBD_TEST_ROOT can move. Config paths
 * too long for their limit come back empty. save_keyboard_config, for one, refuses an empty path.
 */
#include "orven/kbd/files/kbd_paths.h"

#include "base/env.h"

namespace kbd {
namespace {

using base::env_nonempty;

// "$XDG_x/<sub>" or "<home>/<fallback>/<sub>".
std::string xdg_path(const char* var, const char* fallback, const std::string& sub) {
    if (const char* base = env_nonempty(var)) return std::string(base) + "/" + sub;
    // The fallback is the home directory plus the usual XDG default, e.g.
    // "<home>/.config/orven/keyboard.conf".
    return base::home_dir() + "/" + fallback + "/" + sub;
}

// An over-long path becomes empty rather than being cut, so a shortened path is never used.
std::string limited(std::string path, size_t max) { return path.size() > max ? std::string() : path; }

}  // namespace

std::string suite_config_file(const char* name) {
    return limited(xdg_path("XDG_CONFIG_HOME", ".config", std::string("orven/") + name), 575);
}

std::string fcitx5_config_dir() { return limited(xdg_path("XDG_CONFIG_HOME", ".config", "fcitx5"), 511); }

// This path has no length limit.
std::string fcitx5_user_im_dir() { return xdg_path("XDG_DATA_HOME", ".local/share", "fcitx5/inputmethod"); }

std::string system_path(const char* absolute) {
    // The root is prepended as is: "/tmp/r" with "/usr/share/x" gives "/tmp/r/usr/share/x".
    if (const char* root = env_nonempty("ORVEN_KBD_TEST_ROOT")) return std::string(root) + absolute;
    return absolute;
}

}  // namespace kbd
