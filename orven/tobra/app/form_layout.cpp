#include "orven/tobra/app/form_layout.h"

namespace tobra {

form_layout layout_form(tovui_window* win) {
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
    l.status_h = s(22);
    l.content_h = y + s(24) + l.margin;
    return l;
}

}  // namespace tobra
