// The window's least size at the theme's text size, so that no screen loses
// a control or cuts a label.
#ifndef ORVEN_TOBRA_APP_MIN_SIZE_H
#define ORVEN_TOBRA_APP_MIN_SIZE_H

#include "tovui/tovui.h"

namespace tobra {

struct window_size {
    int w, h;
};

// Device px, measured on cr as the screens draw.
window_size min_window_size(tovui_window* win, cairo_t* cr);

}  // namespace tobra

#endif
