// The window's size rules and the pixel lengths the screens share, each
// named once (nominal pixels, scaled with tovui_scale_px/touch_row_px).
#ifndef ORVEN_TOBRA_APP_LAYOUT_H
#define ORVEN_TOBRA_APP_LAYOUT_H

// Height of the toolkit's header row.
constexpr int TOBRA_HEADER_ROW = 36;

// Below this size the account screen shows the list or the detail, not both.
constexpr int TOBRA_WIDE_MIN_WIDTH = 600;
constexpr int TOBRA_WIDE_MIN_HEIGHT = 340;
// At or below this width the toolbar takes two rows.
constexpr int TOBRA_NARROW_MAX_WIDTH = 479;
// At or below this width the compact list leaves the codes out.
constexpr int TOBRA_CODELESS_MAX_WIDTH = 299;
// Below this height the setup, unlock and key-change cards are compact.
constexpr int TOBRA_LOW_MAX_HEIGHT = 419;
// At or below this width the setup description gets a taller row.
constexpr int TOBRA_NARROW_DESCRIPTION_MAX_WIDTH = 419;

// The account screen in device pixels: list and detail side by side?
inline bool tobra_wide_layout(int w, int h) {
    return w >= TOBRA_WIDE_MIN_WIDTH && h >= TOBRA_WIDE_MIN_HEIGHT && w > TOBRA_NARROW_MAX_WIDTH;
}
inline bool tobra_low_window(int h) { return h <= TOBRA_LOW_MAX_HEIGHT; }

#endif
