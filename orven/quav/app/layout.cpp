/*
 * Converts device pixels to logical ones by the window scale, rounding to nearest, and decides
 * when the LCD is short.
 */
#include "orven/quav/app/layout.h"

#include <cmath>

namespace quav {

int layout::logical(tovui_window* win, int device_px) {
    return static_cast<int>(std::llround(device_px / tovui_scale(win)));
}

bool layout::short_lcd(tovui_window* win, int rect_h) {
    return logical(win, tovui_height(win)) <= kShortLcdUpTo || rect_h < tovui_scale_px(win, kLcdTallMinRect);
}

}  // namespace quav
