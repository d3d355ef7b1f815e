// The window's minimum and default sizes, both following the text scale.
#ifndef ORVEN_QUAV_APP_WINDOW_SIZE_H
#define ORVEN_QUAV_APP_WINDOW_SIZE_H

#include "orven/quav/app/app.h"

namespace quav {

// Device px: the smallest window in which every pane and dialog keeps its
// controls inside and its labels whole, measured as the drawing lays them out.
void min_window_size(tovui_window* win, int* w, int* h);
// Sets the minimum size; at start-up the window also takes its default size,
// which grows with the text scale so that rows keep their text size.
void apply_window_sizes(quav_app* app, bool at_start);

}  // namespace quav

#endif
