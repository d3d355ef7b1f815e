// The user's keyboard configuration: backend choice and up to eight layout
// layouts.
#ifndef ORVEN_KBD_CORE_KEYBOARD_CONFIG_H
#define ORVEN_KBD_CORE_KEYBOARD_CONFIG_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The backend the user prefers; auto means fcitx5 whenever it is installed.
enum class kbd_backend_choice : int32_t { BACKEND_AUTO = 0, BACKEND_XKB = 1, BACKEND_FCITX5 = 2 };

namespace kbd {

inline constexpr size_t max_layouts = 8;

// Every layout listed is valid, none twice, at most max_layouts.
struct kbd_config {
    kbd_backend_choice backend = kbd_backend_choice::BACKEND_AUTO;
    std::vector<std::string> layouts;
    int count() const { return static_cast<int>(layouts.size()); }
};

bool orven_kbd_cfg_add(kbd_config& config, std::string_view layout);
void orven_kbd_cfg_init_default(kbd_config& config);
const char* backend_name(kbd_backend_choice backend);

// The list an X server's rules names describe: layout and variant lists
// walked in step. False (config unchanged) when no valid layout came of them.
bool seed_from_rules(kbd_config& config, std::string_view layouts, std::string_view variants);

}  // namespace kbd

#endif
