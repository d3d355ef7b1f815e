// What the view painters share: the frame's window, context and theme, the
// scaling shorthands and the card and label primitives.
#ifndef ORVEN_TOBRA_APP_DRAW_COMMON_H
#define ORVEN_TOBRA_APP_DRAW_COMMON_H

#include "orven/tobra/app/state.h"

struct tobra_frame {
    tovui_window* win;
    cairo_t* cr;
    const tovui_theme_data* theme;
    int W, H;

    int s(int n) const { return tovui_scale_px(win, n); }
    int t(int n) const { return tovui_touch_row_px(win, n); }
    tovui_color color(int slot) const { return theme->colors[slot]; }
};

inline tovui_rect tobra_rect(int x, int y, int w, int h) { return tovui_rect{x, y, w, h}; }

// Panel fill with a border, radius s(8).
void tobra_draw_card(const tobra_frame& f, tovui_rect r);
// A form label: size -2, bold, in the label colour.
void tobra_draw_label(const tobra_frame& f, tovui_rect r, const char* msgid, int size_step = -2);
// The label colour: text_label, unless the palette makes it unreadable on
// the panel (dark palettes keep text_label for ink on light fills).
tovui_color tobra_label_color(const tobra_frame& f);
void tobra_text(const tobra_frame& f, tovui_rect r, const char* text, int size, bool bold, int align, int slot);

// Text wrapped over as many lines as the rectangle holds (the toolkit's
// text is one line), vertically centred, in the toolkit's size steps.
void tobra_draw_wrapped(const tobra_frame& f, tovui_rect r, const char* text, int size_step, int align, int slot);

// The vertical origin of a centred card below the header row.
int tobra_card_top(const tobra_frame& f, int card_h, int padding);

void tobra_draw_auth_view(tobra_state* st, const tobra_frame& f);
void tobra_draw_accounts_view(tobra_state* st, const tobra_frame& f);
void tobra_draw_form_view(tobra_state* st, const tobra_frame& f);
void tobra_draw_chkey_view(tobra_state* st, const tobra_frame& f);
void tobra_draw_delete_view(tobra_state* st, const tobra_frame& f);

#endif
