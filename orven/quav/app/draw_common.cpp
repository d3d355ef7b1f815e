/*
 * Provides the measuring and drawing helpers that every pane and dialog uses on the frame. Text
 * widths come from the toolkit; fitting_step and row_label_step then pick the size step at which
 * labels fit. draw_pill_btn chooses fill and border from the press and hover state kept on the
 * app, draws its label in the colour contrast_ink gives for that fill, and registers the button's
 * hit rectangle. draw_fit_text_right measures with its own Pango layout, tells tovui_note_text the
 * final size and whether the text was cut, and then paints inside a clip.
 */
#include "orven/quav/app/draw_common.h"
#include "orven/quav/app/layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <pango/pangocairo.h>

namespace quav {

int text_width(const tovui_frame& f, const char* text, int step, bool bold) {
    return tovui_text_width(f.cr, f.theme, text, step, bold);
}

// Adds 6 px of padding to the measured text. At a px scale of 1, a nominal 40 with text 50 wide
// gives max(40, 56) = 56.
int column_for(const tovui_frame& f, int nominal, const char* text, int step, bool bold) {
    return std::max(f.px(nominal), text_width(f, text, step, bold) + f.px(6));
}

int fitting_step(const tovui_frame& f, const char* text, int step, int min_step, bool bold, int width) {
    while (step > min_step && text_width(f, text, step, bold) > width) --step;
    return step;
}

// For example, a base of 1.0 becomes 1.5 once text_scale reaches 1.5.
double line_width(const tovui_frame& f, double base) { return f.theme->text_scale >= 1.5 ? base + 0.5 : base; }

void draw_pill_btn(const tovui_frame& f, quav_app* app, tovui_rect r, const char* label, quav_hit_kind kind,
                   int index, bool selected, bool primary, bool danger, int step) {
    const tovui_theme_data* th = f.theme;
    const tovui_color* c = th->colors;
    bool pressed = app->press_kind == kind && app->press_index == index;
    bool hovered = app->hover_kind == kind && app->hover_index == index;
    // The fill goes by precedence: danger, then primary, then selected, then the plain button
    // colour. A press blends whichever fill applies 55% toward the accent. Hover tints only plain
    // buttons, at 25% from the button colour.
    tovui_color fill = danger     ? c[TOVUI_DANGER]
                       : primary  ? c[TOVUI_FOCUS]
                       : selected ? c[TOVUI_ACCENT]
                                  : c[TOVUI_BUTTON];
    if (pressed) fill = blend_color(fill, c[TOVUI_ACCENT], 0.55);
    else if (hovered && !selected && !primary && !danger) fill = blend_color(c[TOVUI_BUTTON], c[TOVUI_ACCENT], 0.25);
    tovui_color border = danger                             ? c[TOVUI_DANGER]
                         : (selected || primary || hovered) ? c[TOVUI_COLOR21]
                                                            : c[TOVUI_BORDER];
    double lw = line_width(f, selected || hovered ? 1.5 : 1.0);
    tovui_fill_round(f.cr, r, f.px(layout::kButtonRadius), fill);
    tovui_stroke_round(f.cr, r, f.px(layout::kButtonRadius), lw, border);
    // The label area is inset on both sides, and the label may step down as far as -3 to fit it.
    // Its ink is taken from the final fill, after any press or hover blend.
    tovui_rect lr{r.x + f.px(layout::kButtonTextInset), r.y, r.w - f.px(2 * layout::kButtonTextInset), r.h};
    const bool bold = selected || primary || danger;
    tovui_draw_text(f.cr, th, lr, label, fitting_step(f, label, step, -3, bold, lr.w), bold, 1,
                    contrast_ink(th, fill));
    add_hit(f, r, kind, index);
}

// Starts at -1 and keeps the smallest fitting step across all labels, each fitted bold. Labels
// that fit at -1, -2 and -1 give -2, and n = 0 gives -1.
int row_label_step(const tovui_frame& f, const char* const* labels, int n, int width) {
    int step = -1;
    const int room = width - f.px(2 * layout::kButtonTextInset);
    for (int i = 0; i < n; ++i) step = std::min(step, fitting_step(f, labels[i], -1, -3, true, room));
    return step;
}

void draw_scrollbar(const tovui_frame& f, tovui_rect r, int total, int visible, int first) {
    // Nothing is drawn when every row is visible or the rect is under 16 px high. That early
    // return also keeps total - visible positive for the division below.
    if (total <= visible || r.h < 16) return;
    int th = std::max(3, f.px(layout::kScrollbarWidth));
    tovui_rect track{r.x + r.w - th - 2, r.y + 3, th, r.h - 6};
    tovui_fill_round(f.cr, track, th / 2.0,
                     blend_color(f.color(TOVUI_SURFACE), f.color(TOVUI_BORDER), 0.35));
    // The thumb is proportional to the visible share, and at least 16 px high, or the whole track
    // if that is shorter. With a track of 200, visible 10 and total 50, the thumb is 40. With
    // first 20, it sits 160 * 20 / 40 = 80 px down, and first 40 puts it at the bottom.
    int thumb_h = std::clamp(track.h * visible / total, std::min(16, track.h), track.h);
    int top = track.y + (track.h - thumb_h) * first / (total - visible);
    tovui_fill_round(f.cr, tovui_rect{track.x, top, th, thumb_h}, th / 2.0, f.color(TOVUI_TEXT_MUTED));
}

void draw_fit_text_right(const tovui_frame& f, tovui_rect r, const char* text, int start_step,
                         int min_step, bool bold, tovui_color color, tovui_color on) {
    // Draws nothing for a null context or text, or for a rect of 4 px or less in either direction.
    if (!f.cr || !text || r.w <= 4 || r.h <= 4) return;
    const tovui_theme_data* th = f.theme;
    const char* family = th->font_family[0] ? th->font_family : "Fira Code";
    double scale = th->text_scale > 0 ? th->text_scale : 1.0;
    // The LCD's numbers grow with the text scale as its labels do.
    int base = th->base_font_px > 0 ? th->base_font_px : static_cast<int>(std::lround(f.px(15) * scale));
    PangoLayout* layout = pango_cairo_create_layout(f.cr);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_text(layout, text, -1);
    int tw = 0, tht = 0, px = 0;
    // Tries sizes from start_step down to min_step at base + step * scale pixels, never below 8.
    // With base 15 and scale 1, step -2 gives 13 px. The loop keeps the first size that fits. If
    // none fits, it keeps the min_step size, the text starts at the left edge and the clip cuts
    // its right end.
    for (int step = start_step; step >= min_step; --step) {
        px = std::max(8, base + static_cast<int>(std::llround(step * scale)));
        char desc[160];
        std::snprintf(desc, sizeof desc, "%s%s %dpx", family, bold ? " Bold" : "", px);
        PangoFontDescription* fd = pango_font_description_from_string(desc);
        pango_layout_set_font_description(layout, fd);
        pango_font_description_free(fd);
        pango_layout_get_pixel_size(layout, &tw, &tht);
        if (tw <= r.w) break;
    }
    // The required contrast is taken for the pixel size and weight actually used, not the starting
    // one.
    const tovui_color ink = tovui_readable_ink(color, on, tovui_min_contrast(px, bold));
    const int x = std::max(r.x, r.x + r.w - tw);
    const double y = r.y + (r.h - tht) / 2.0;
    tovui_note_text(f.cr, tovui_rect{x, static_cast<int>(y), tw, tht}, text, px, bold, ink, tw > r.w);
    // The clip reaches 2 px above and below the rect so that glyphs a little taller than their row
    // are not shaved off.
    cairo_save(f.cr);
    cairo_rectangle(f.cr, r.x, r.y - 2, r.w, r.h + 4);
    cairo_clip(f.cr);
    tovui_set_source(f.cr, ink);
    cairo_move_to(f.cr, x, y);
    pango_cairo_show_layout(f.cr, layout);
    cairo_restore(f.cr);
    g_object_unref(layout);
}

}  // namespace quav
