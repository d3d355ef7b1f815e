// Built-in palettes and the optional theme file (key=value) that overrides them.
#ifndef TOVUI_THEME_THEME_H
#define TOVUI_THEME_THEME_H

#include "tovui/tovui.h"

#include <string>
#include <string_view>

namespace tovui {

tovui_theme_data dark_theme();
tovui_theme_data light_theme();

// Applies the settings of a theme file's text to theme. Unknown keys and bad
// values are skipped, as is a byte-order mark before the first line. Keys:
// palette=dark|light (replaces everything set so far), font=, base_px=,
// text_scale=, slotN=#RRGGBB[AA] or a slot name (bg=, text=, accent=...).
void apply_theme_text(tovui_theme_data& theme, std::string_view text, bool palette_allowed = true);

// Parses "#RRGGBB" or "#RRGGBBAA".
bool parse_hex_color(std::string_view s, tovui_color& out);

// The suite configuration directory: $XDG_CONFIG_HOME/orven, else ~/.config/orven.
std::string config_dir();
// The theme file inside it.
std::string theme_file_path();

// The whole theme as the environment and the theme file choose it.
tovui_theme_data load_theme();

}  // namespace tovui

#endif
