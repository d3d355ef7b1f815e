// Where the account form's rows lie inside its scrolled content, in one
// place for the drawing, the focus scroll and the message line.
#ifndef ORVEN_TOBRA_APP_FORM_LAYOUT_H
#define ORVEN_TOBRA_APP_FORM_LAYOUT_H

#include "tovui/tovui.h"

namespace tobra {

struct form_layout {
    int margin, gap, label, field, button, bottom_row, side_button, stepper;
    // Offsets from the top of the content.
    int element_top[5];  // label of each keyboard element
    int status_top, status_h;
    int content_h;

    // The bottom of an element's field plus the margin under it.
    int element_bottom(int k) const { return element_top[k] + label + field + margin; }
};

// The message line as tall as status_h where that is more than one line.
form_layout layout_form(tovui_window* win, int status_h = 0);

// The scroll nearest to `scroll`, at most max, that shows top..bottom of the
// content in a viewport view_h high; bottom wins where both do not fit.
int scroll_showing(int scroll, int view_h, int max, int top, int bottom);

}  // namespace tobra

#endif
