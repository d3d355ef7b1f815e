// keyboard.conf: where it is, its text, saving it.
#ifndef ORVEN_KBD_FILES_KEYBOARD_CONF_H
#define ORVEN_KBD_FILES_KEYBOARD_CONF_H

#include <string>
#include <string_view>

#include "orven/kbd/core/keyboard_config.h"

namespace kbd {

// Applies the lines of a keyboard.conf text to `config` (which the caller
// has set to the default first).
void parse_keyboard_conf(std::string_view text, kbd_config& config);
std::string format_keyboard_conf(const kbd_config& config);

// Path of keyboard.conf; empty when it cannot be formed.
std::string keyboard_conf_path();

// Writes keyboard.conf whole or not at all.
bool save_keyboard_config(const kbd_config& config);

}  // namespace kbd

#endif
