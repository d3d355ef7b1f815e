// The window's size rules and the pixel lengths the screens share, each
// named once (nominal pixels, scaled with tovui_scale_px/touch_row_px).
#ifndef ORVEN_TOBRA_APP_LAYOUT_H
#define ORVEN_TOBRA_APP_LAYOUT_H

namespace tobra {

// Height of the toolkit's header row.
constexpr int header_row = 36;

// Below this size the account screen shows the list or the detail, not both.
constexpr int wide_min_width = 600;
constexpr int wide_min_height = 340;
// At or below this width the toolbar takes two rows.
constexpr int narrow_max_width = 479;
// At or below this width the compact list leaves the codes out.
constexpr int codeless_max_width = 299;
// Below this height the setup, unlock and key-change cards are compact.
constexpr int low_max_height = 419;
// At or below this width the setup description gets a taller row.
constexpr int narrow_description_max_width = 419;

// The account screen in device pixels: list and detail side by side?
inline bool wide_layout(int w, int h) {
    return w >= wide_min_width && h >= wide_min_height && w > narrow_max_width;
}
inline bool low_window(int h) { return h <= low_max_height; }

}  // namespace tobra

#endif
