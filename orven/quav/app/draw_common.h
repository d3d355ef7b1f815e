// Drawing helpers shared by the window layout, the panes and the dialogs.
#ifndef ORVEN_QUAV_APP_DRAW_COMMON_H
#define ORVEN_QUAV_APP_DRAW_COMMON_H

#include "orven/quav/app/app.h"
#include "orven/quav/app/colors.h"

namespace quav {

// Theme colour slot of the window's current theme.
tovui_color theme_color(tovui_window* win, int slot);


inline void add_hit(tovui_window* win, tovui_rect r, quav_hit_kind kind, int index) {
    tovui_hit_add(win, r, static_cast<int>(kind), index);
}

// Nominal pixels to device pixels.
inline int S(tovui_window* win, int nominal) { return tovui_scale_px(win, nominal); }
inline int ROW(tovui_window* win, int nominal) { return tovui_touch_row_px(win, nominal); }

void draw_pill_btn(tovui_window* win, quav_app* app, cairo_t* cr, tovui_rect r, const char* label, quav_hit_kind kind,
                   int index, bool selected, bool primary, bool danger);
void draw_scrollbar(tovui_window* win, cairo_t* cr, tovui_rect r, int total, int visible, int first);
// Texts are drawn in `color` made readable on `on`, what lies beneath them.
void draw_fit_text_right(tovui_window* win, cairo_t* cr, tovui_rect r, const char* text, int start_step,
                         int min_step, bool bold, tovui_color color, tovui_color on);
// tovui_draw_text with the window's theme.
void draw_text(tovui_window* win, cairo_t* cr, tovui_rect r, const char* text, int step, bool bold, int align,
               tovui_color color, tovui_color on);
// Width in device pixels of a text drawn at a size step.
int text_width(tovui_window* win, cairo_t* cr, const char* text, int step, bool bold);
// A column of at least `nominal` pixels that holds the text: fixed columns
// widen at large text scales instead of cutting their texts.
int column_for(tovui_window* win, cairo_t* cr, int nominal, const char* text, int step, bool bold);
// Line width of outlines: thicker at large text scales.
double line_width(tovui_window* win, double base);

void draw_lcd_and_keypad(tovui_window* win, quav_app* app, cairo_t* cr, tovui_rect r);
void draw_prgm_pane(tovui_window* win, quav_app* app, cairo_t* cr, tovui_rect r);
void draw_mem_pane(tovui_window* win, quav_app* app, cairo_t* cr, tovui_rect r);
void draw_files_pane(tovui_window* win, quav_app* app, cairo_t* cr, tovui_rect r);
void draw_funcs_browser(tovui_window* win, quav_app* app, cairo_t* cr, tovui_rect r, bool in_dialog);
void draw_modal_overlay(tovui_window* win, quav_app* app, cairo_t* cr, int width, int height);

}  // namespace quav

#endif
