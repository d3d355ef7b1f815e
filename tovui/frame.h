// What a program's draw callback hands to its painters: the window, the
// context, the theme and the size of one frame, with the shorthands every
// painter needs (nominal to device pixels, theme colours, text in an ink
// that stays readable on what it is drawn on).
#ifndef TOVUI_FRAME_H
#define TOVUI_FRAME_H

#include "tovui/tovui.h"

struct tovui_frame {
    tovui_window* win;
    cairo_t* cr;
    const tovui_theme_data* theme;
    int w, h;

    static tovui_frame of(tovui_window* win, cairo_t* cr, int w, int h) { return {win, cr, tovui_theme(win), w, h}; }

    // Nominal pixels to device pixels; row() for touch-sized rows.
    int px(int nominal) const { return tovui_scale_px(win, nominal); }
    int row(int nominal) const { return tovui_touch_row_px(win, nominal); }
    tovui_color color(int slot) const { return theme->colors[slot]; }

    // The ink a text of this size shows in on `fill`: `ink` when readable
    // there, else the nearest readable colour.
    tovui_color ink_on(tovui_color ink, tovui_color fill, int size_step, bool bold) const {
        return tovui_readable_ink(ink, fill, needed_ratio(tovui_text_px(theme, size_step), bold));
    }
    // The ratio an ink aims at for text of this size: the rule's, and more
    // for small regular text, whose strokes are thinner than a pixel and
    // never show their full ink on screen.
    static double needed_ratio(int px, bool bold) {
        return tovui_min_contrast(px, bold) + (bold || px >= 14 ? 0.0 : px > 10 ? 1.5 : 2.5);
    }
    // The one ink of every text on a marking fill (a selected row or choice,
    // a primary button), whatever its size: the theme's light or dark text,
    // whichever reads better there, made readable for the smallest text.
    tovui_color fill_ink(tovui_color fill) const {
        tovui_color light = color(TOVUI_ON_ACCENT), dark = color(TOVUI_TEXT_LABEL);
        bool lighter = tovui_contrast_ratio(light, fill) >= tovui_contrast_ratio(dark, fill);
        return tovui_readable_ink(lighter ? light : dark, fill, needed_ratio(0, false));
    }
    // One line of text (see tovui_draw_text) in `ink` made readable on `fill`.
    void text(tovui_rect r, const char* utf8, int size_step, bool bold, int align, tovui_color ink,
              tovui_color fill) const {
        tovui_draw_text(cr, theme, r, utf8, size_step, bold, align, ink_on(ink, fill, size_step, bold));
    }
    void text(tovui_rect r, const char* utf8, int size_step, bool bold, int align, int ink_slot, int fill_slot) const {
        text(r, utf8, size_step, bold, align, color(ink_slot), color(fill_slot));
    }
};

#endif
