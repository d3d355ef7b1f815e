// The window's lengths: nominal pixels, converted to device pixels when a
// frame is drawn.
#ifndef ORVEN_KBD_APP_LAYOUT_H
#define ORVEN_KBD_APP_LAYOUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "tovui/tovui.h"

namespace kbd {

// Narrowest code column of a list row; wider codes widen it.
inline constexpr int code_column_min = 46;
// Size step and weight of the codes in the list rows.
inline constexpr int code_size_step = -1;
inline constexpr bool code_bold = true;

// Device width of a list's code column: at least `min_px`, and wide enough
// for every one of `codes` (as drawn in the rows) to show uncut.
// Moves a list's first visible row so that row `sel` is one of the
// `visible` rows shown.
void scroll_into_view(int32_t& scroll, int sel, int visible);

int code_column_px(cairo_t* cr, const tovui_theme_data* theme, int min_px, const std::vector<std::string>& codes);

}  // namespace kbd

#endif
