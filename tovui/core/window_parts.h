// What drawing and the dialogs need of a window beyond the public calls
// (size, theme, scale, hits, redraw): the toast to paint and the program's
// hit list as a whole. The X11 window provides them, so the folders below
// it name no X11 type.
#ifndef TOVUI_CORE_WINDOW_PARTS_H
#define TOVUI_CORE_WINDOW_PARTS_H

#include "tovui/core/hit_list.h"
#include "tovui/tovui.h"

#include <cstdint>
#include <string>

namespace tovui {

struct Toast {
    std::string text;
    int64_t expiry = 0;
    bool pending = false;
    bool painted = false;  // painted by the program during the current frame
};

Toast& window_toast(tovui_window* win);
HitList& window_hits(tovui_window* win);

}  // namespace tovui

#endif
