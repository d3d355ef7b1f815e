// The X server's _XKB_RULES_NAMES data: five NUL-separated fields (rules,
// model, layouts, variants, options).
#ifndef ORVEN_KBD_CORE_RULES_NAMES_H
#define ORVEN_KBD_CORE_RULES_NAMES_H

#include <optional>
#include <string>
#include <string_view>

namespace kbd {

// The fields the keyboard manager reads.
inline constexpr int rules_field_layouts = 2;
inline constexpr int rules_field_variants = 3;
inline constexpr int rules_field_options = 4;

// Field n (0-based), or nothing when the data ends before it begins.
std::optional<std::string_view> orven_kbd_rules_field(std::string_view data, int n);

// The server options worth keeping across a setxkbmap: plain option names
// other than group switching ("grp:..."), each once, joined with ','.
std::string kept_xkb_options(std::string_view options);

}  // namespace kbd

#endif
