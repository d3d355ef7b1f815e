// Turning the configuration into the running session: kbd.env, the session
// environment, the X keyboard through setxkbmap, and fcitx5's files.
#ifndef ORVEN_KBD_CORE_APPLY_H
#define ORVEN_KBD_CORE_APPLY_H

#include <string>
#include <string_view>

#include "orven/kbd/core/command.h"
#include "orven/kbd/core/kbd_app.h"

namespace kbd {

// The whole kbd.env for the effective backend.
std::string_view kbd_env_text(bool fcitx5);

// setxkbmap's words for the effective backend and the server options to keep.
words setxkbmap_words(const kbd_config& config, bool fcitx5, const std::string& kept_options);

// Saves first when asked. False when that save failed (then nothing else
// was done) or a file of the apply was not written (the other steps still
// ran); `failure` then says, translated, what failed first and why.
bool apply_keyboard_config(kbd_app& app, bool save, std::string& failure);

}  // namespace kbd

#endif
