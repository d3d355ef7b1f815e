#include "orven/quav/app/draw_common.h"
#include "orven/quav/app/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <pango/pangocairo.h>

#include "tovui/draw/text.h"

namespace quav {

using enum quav_focus;
using enum quav_modal_kind;
using enum quav_confirm_kind;
using enum quav_hit_kind;
using enum quav_list;
using enum quav_key_kind;

int layout::logical(tovui_window* win, int device_px) {
    return static_cast<int>(std::llround(device_px / tovui_scale(win)));
}

bool layout::short_lcd(tovui_window* win, int rect_h) {
    return logical(win, tovui_height(win)) <= kShortLcdUpTo || rect_h < S(win, kLcdTallMinRect);
}

tovui_color theme_color(tovui_window* win, int slot) { return tovui_theme(win)->colors[slot]; }

int text_width(tovui_window* win, cairo_t* cr, const char* text, int step, bool bold) {
    int w = 0, h = 0;
    if (cr && text && *text) tovui::text_size(cr, tovui_theme(win), text, step, bold, &w, &h);
    return w;
}

int column_for(tovui_window* win, cairo_t* cr, int nominal, const char* text, int step, bool bold) {
    return std::max(S(win, nominal), text_width(win, cr, text, step, bold) + S(win, 6));
}

double line_width(tovui_window* win, double base) {
    return tovui_theme(win)->text_scale >= 1.5 ? base + 0.5 : base;
}

void draw_text(tovui_window* win, cairo_t* cr, tovui_rect r, const char* text, int step, bool bold, int align,
               tovui_color color, tovui_color on) {
    tovui_draw_text(cr, tovui_theme(win), r, text, step, bold, align, readable_ink(color, on));
}

void draw_pill_btn(tovui_window* win, quav_app* app, cairo_t* cr, tovui_rect r, const char* label, quav_hit_kind kind,
                   int index, bool selected, bool primary, bool danger) {
    const tovui_theme_data* th = tovui_theme(win);
    const tovui_color* c = th->colors;
    bool pressed = app->press_kind == kind && app->press_index == index;
    bool hovered = app->hover_kind == kind && app->hover_index == index;
    tovui_color fill = danger     ? c[TOVUI_DANGER]
                       : primary  ? c[TOVUI_FOCUS]
                       : selected ? c[TOVUI_ACCENT]
                                  : c[TOVUI_BUTTON];
    if (pressed) fill = blend_color(fill, c[TOVUI_ACCENT], 0.55);
    else if (hovered && !selected && !primary && !danger) fill = blend_color(c[TOVUI_BUTTON], c[TOVUI_ACCENT], 0.25);
    tovui_color border = danger                             ? c[TOVUI_DANGER]
                         : (selected || primary || hovered) ? c[TOVUI_COLOR21]
                                                            : c[TOVUI_BORDER];
    double lw = line_width(win, selected || hovered ? 1.5 : 1.0);
    tovui_fill_round(cr, r, S(win, layout::kButtonRadius), fill);
    tovui_stroke_round(cr, r, S(win, layout::kButtonRadius), lw, border);
    tovui_rect lr{r.x + S(win, layout::kButtonTextInset), r.y, r.w - S(win, 2 * layout::kButtonTextInset), r.h};
    const bool bold = selected || primary || danger;
    // At large text scales a narrow button's label steps down rather than being cut.
    int step = -1;
    while (step > -3 && text_width(win, cr, label, step, bold) > lr.w) --step;
    tovui_draw_text(cr, th, lr, label, step, bold, 1, contrast_ink(th, fill));
    add_hit(win, r, kind, index);
}

void draw_scrollbar(tovui_window* win, cairo_t* cr, tovui_rect r, int total, int visible, int first) {
    if (total <= visible || r.h < 16) return;
    int th = std::max(3, S(win, layout::kScrollbarWidth));
    tovui_rect track{r.x + r.w - th - 2, r.y + 3, th, r.h - 6};
    tovui_fill_round(cr, track, th / 2.0,
                     blend_color(theme_color(win, TOVUI_SURFACE), theme_color(win, TOVUI_BORDER), 0.35));
    int thumb_h = std::clamp(track.h * visible / total, std::min(16, track.h), track.h);
    int top = track.y + (track.h - thumb_h) * first / (total - visible);
    tovui_fill_round(cr, tovui_rect{track.x, top, th, thumb_h}, th / 2.0, theme_color(win, TOVUI_TEXT_MUTED));
}

void draw_fit_text_right(tovui_window* win, cairo_t* cr, tovui_rect r, const char* text, int start_step,
                         int min_step, bool bold, tovui_color color, tovui_color on) {
    if (!cr || !text || !win || r.w <= 4 || r.h <= 4) return;
    const tovui_theme_data* th = tovui_theme(win);
    const char* family = th->font_family[0] ? th->font_family : "Fira Code";
    int base = th->base_font_px > 0 ? th->base_font_px : S(win, 15);
    double scale = th->text_scale > 0 ? th->text_scale : 1.0;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, text, -1);
    int tw = 0, tht = 0;
    for (int step = start_step; step >= min_step; --step) {
        int px = std::max(8, base + static_cast<int>(std::llround(step * scale)));
        char desc[160];
        std::snprintf(desc, sizeof desc, "%s%s %dpx", family, bold ? " Bold" : "", px);
        PangoFontDescription* fd = pango_font_description_from_string(desc);
        pango_layout_set_font_description(layout, fd);
        pango_font_description_free(fd);
        pango_layout_get_pixel_size(layout, &tw, &tht);
        if (tw <= r.w) break;
    }
    cairo_save(cr);
    cairo_rectangle(cr, r.x, r.y - 2, r.w, r.h + 4);
    cairo_clip(cr);
    tovui_set_source(cr, readable_ink(color, on));
    cairo_move_to(cr, std::max(r.x, r.x + r.w - tw), r.y + (r.h - tht) / 2.0);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

}  // namespace quav
