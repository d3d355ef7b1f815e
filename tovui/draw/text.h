// Pango text on a cairo context: one cached layout for the whole process.
#ifndef TOVUI_DRAW_TEXT_H
#define TOVUI_DRAW_TEXT_H

#include "tovui/tovui.h"

#include <pango/pangocairo.h>

namespace tovui {

// Device px per nominal px of the window, for the default base size.
double text_base_scale();
void set_text_base_scale(double scale);

// Starts loading fonts in the background (called when a window is created).
void start_text_warmup();
// Frees the cached layout and the process-wide font caches (pango, cairo,
// fontconfig) once the last window is gone, so leak checkers see a clean exit.
void release_text_resources();

// Pixel size of a size step (-5..3) for the theme.
int text_px(const tovui_theme_data* theme, int size_step);
// A layout set to the text and font, ready to show on cr (owned by the cache; valid until the next call).
PangoLayout* prepared_layout(cairo_t* cr, const tovui_theme_data* theme, const char* utf8, int size_step, bool bold);
// Width and height of the text in pixels.
void text_size(cairo_t* cr, const tovui_theme_data* theme, const char* utf8, int size_step, bool bold, int* w, int* h);

}  // namespace tovui

#endif
