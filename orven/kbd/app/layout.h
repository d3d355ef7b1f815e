// The window's lengths, in nominal pixels (converted to device pixels when a
// frame is drawn), and the layout rules computed from them.
#ifndef ORVEN_KBD_APP_LAYOUT_H
#define ORVEN_KBD_APP_LAYOUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "tovui/tovui.h"

namespace kbd::layout {

inline constexpr int window_w = 900;
inline constexpr int window_h = 480;

inline constexpr int header_h = 42;
inline constexpr int margin = 10;
inline constexpr int gap = 6;

// Backend choice and the switch button.
inline constexpr int backend_row_h = 34;
inline constexpr int switch_w = 235;
// The fcitx5 status line, below the backend row.
inline constexpr int status_above = 4;
inline constexpr int status_h = 20;

// The two columns and the button row at the bottom.
inline constexpr int heading_h = 20;
inline constexpr int heading_below = 4;
inline constexpr int hint_h = 18;
inline constexpr int hint_above_buttons = 4;
inline constexpr int button_row_h = 36;
inline constexpr int search_h = 32;
inline constexpr int search_below = 6;
inline constexpr int add_narrower = 20;

// List boxes and their rows.
inline constexpr int box_radius = 6;
inline constexpr int box_inner_h = 8;
inline constexpr int list_row_h = 36;
inline constexpr int row_inset_x = 5;
inline constexpr int row_inset_y = 4;
inline constexpr int row_shrink = 3;
inline constexpr int row_radius = 5;
inline constexpr int code_inset = 6;
// Narrowest code column of a list row; wider codes widen it.
inline constexpr int code_min_w = 46;
inline constexpr int label_after_code = 8;
inline constexpr int marker_w = 86;
inline constexpr int marker_inset = 6;

// Rows each list shows at the least: the selection and its neighbours.
inline constexpr int min_list_rows = 3;

// Text size steps.
inline constexpr int small_step = -1;
inline constexpr int hint_step = -2;
inline constexpr int code_step = -1;
inline constexpr bool code_bold = true;

}  // namespace kbd::layout

namespace kbd {

// Moves a list's first visible row so that row `sel` is one of the
// `visible` rows shown.
void scroll_into_view(int32_t& scroll, int sel, int visible);

// Device width of a list's code column: at least `min_px`, and wide enough
// for every one of `codes` (as drawn in the rows) to show uncut.
int code_column_px(cairo_t* cr, const tovui_theme_data* theme, int min_px, const std::vector<std::string>& codes);

// Device widths of the switch button and of the active row's marker: their
// nominal widths, or more where a translation needs it.
int switch_px(tovui_window* win, cairo_t* cr);
int marker_px(tovui_window* win, cairo_t* cr);

}  // namespace kbd

#endif
