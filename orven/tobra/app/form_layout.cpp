/*
 * Measures the account form's rows as offsets from the top of its scrolled content, scaled for the
 * window, and picks a scroll that keeps a span visible. The drawing, the focus scroll and the
 * message scroll all share these numbers.
 */
#include "orven/tobra/app/form_layout.h"

#include <algorithm>

namespace tobra {

form_layout layout_form(tovui_window* win, int status_h) {
    auto s = [win](int n) { return tovui_scale_px(win, n); };
    auto t = [win](int n) { return tovui_touch_row_px(win, n); };
    form_layout l{};
    l.margin = s(12);
    l.gap = s(6);
    l.label = s(18);
    l.field = t(32);
    l.button = t(34);
    l.bottom_row = t(34);
    l.side_button = s(78);
    l.stepper = t(36);
    // Paste/import buttons, then four labelled fields, three labelled
    // button rows, the labelled period or counter and the message line.
    int y = l.margin + l.button + l.gap;
    for (int k = 0; k < 4; ++k) {
        l.element_top[k] = y;
        y += l.label + l.field + l.gap;
    }
    y += 3 * (l.label + l.button + l.gap);
    l.element_top[4] = y;
    y += l.label + l.field + l.gap;
    l.status_top = y;
    l.status_h = std::max(s(22), status_h);
    l.content_h = y + l.status_h + s(2) + l.margin;
    return l;
}

// Example: with scroll 0, view_h 100, top 150 and bottom 220, the second test sets the scroll to
// 120, and the clamp keeps it within 0..max.
int scroll_showing(int scroll, int view_h, int max, int top, int bottom) {
    if (top < scroll) scroll = top;
    if (bottom > scroll + view_h) scroll = bottom - view_h;
    return std::clamp(scroll, 0, std::max(0, max));
}

}  // namespace tobra
