// The keyboard manager's smallest window: every control inside it and every
// label whole at the current text scale and language, measured as the
// frame draws them.
#ifndef ORVEN_KBD_APP_MIN_SIZE_H
#define ORVEN_KBD_APP_MIN_SIZE_H

#include "orven/kbd/core/kbd_app.h"
#include "tovui/frame.h"

namespace kbd {

struct window_size {
    int w = 0;
    int h = 0;
};

// Device px. It holds, whatever the selection or the active layout: the
// configured layouts' rows and the built-in catalogue names whole, each
// list at least min_list_rows rows high. Longer names read from the system
// may still be cut at the end.
window_size min_window_size(const kbd_app& app, const tovui_frame& f);

}  // namespace kbd

#endif
