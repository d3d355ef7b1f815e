// The text log, a test hook active when TOVUI_TEXT_LOG names a file: every
// text a frame draws, with its ink, the colour actually under it (read from
// the back buffer before the text is drawn), its size and whether it shows
// whole, and every hit region it registers. A test reads the last complete
// frame to check that every text is readable and every control in view.
// Lines, tab-separated:
//   frame  W  H
//   text   RATIO  INK  BG  PX  BOLD  CUT  X,Y,W,H  TEXT
//   hit    KIND  INDEX  X,Y,W,H
//   end
// INK and BG are #rrggbb as the back buffer holds them (INK where it covers
// BG fully), RATIO their contrast cut to two decimals; CUT is "-", "ellipsized"
// (the text did not fit its width) or "clipped" (part of it lies outside its
// box or the clip in force); texts wholly outside the clip are left out.
#ifndef TOVUI_DRAW_TEXT_LOG_H
#define TOVUI_DRAW_TEXT_LOG_H

#include "tovui/tovui.h"

#include <cairo/cairo.h>

namespace tovui {

bool text_log_on();
// The log file ("" turns the log off); read from TOVUI_TEXT_LOG at first use.
void set_text_log_path(const char* path);
void text_log_begin_frame(int w, int h);
void text_log_end_frame();
// `ink` is in user space of cr; `box` is the box the text was given (its own clip).
void text_log_record(cairo_t* cr, tovui_rect ink, tovui_rect box, const char* utf8, int px, bool bold,
                     tovui_color color, bool ellipsized);
void text_log_hit(tovui_rect rect, int kind, int index);

}  // namespace tovui

#endif
