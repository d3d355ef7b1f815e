// The texts of the three fcitx5 files the keyboard manager writes: the
// global config (Ctrl+Space as the only trigger key), the input-method
// profile, and conf/xcb.conf (whether fcitx5 may override the XKB layouts).
#ifndef ORVEN_KBD_FILES_FCITX5_FILES_H
#define ORVEN_KBD_FILES_FCITX5_FILES_H

#include <optional>
#include <string>
#include <string_view>

#include "orven/kbd/core/keyboard_config.h"

namespace kbd {

// `old` is the current file, or nothing when it cannot be read.
std::string rewrite_fcitx5_config(const std::optional<std::string>& old);

struct fcitx5_profile {
    std::string text;
    int keyboard_items = 0;
};
fcitx5_profile make_fcitx5_profile(const kbd_config& config);

std::string rewrite_xcb_conf(const std::optional<std::string>& old, bool allow_override);

}  // namespace kbd

#endif
