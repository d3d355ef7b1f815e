// The user's keyboard configuration: backend choice and up to eight layout
// layouts, kept in keyboard.conf.
#ifndef ORVEN_KBD_KEYBOARD_CONFIG_H
#define ORVEN_KBD_KEYBOARD_CONFIG_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kbd {

enum : int32_t { backend_auto = 0, backend_xkb = 1, backend_fcitx5 = 2 };
inline constexpr size_t max_layouts = 8;

// Every layout listed is valid, none twice, at most max_layouts.
struct kbd_config {
    int32_t backend = backend_auto;
    std::vector<std::string> layouts;
    int count() const { return static_cast<int>(layouts.size()); }
};

bool orven_kbd_cfg_add(kbd_config& config, std::string_view layout);
void orven_kbd_cfg_init_default(kbd_config& config);
const char* backend_name(int32_t backend);

// Applies the lines of a keyboard.conf text to `config` (which the caller
// has set to the default first).
void parse_keyboard_conf(std::string_view text, kbd_config& config);
std::string format_keyboard_conf(const kbd_config& config);

// The list an X server's rules names describe: layout and variant lists
// walked in step. False (config unchanged) when no valid layout came of them.
bool seed_from_rules(kbd_config& config, std::string_view layouts, std::string_view variants);

// Path of keyboard.conf; empty when it cannot be formed.
std::string keyboard_conf_path();

// Writes keyboard.conf whole or not at all.
bool save_keyboard_config(const kbd_config& config);

}  // namespace kbd

#endif
