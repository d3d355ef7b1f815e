// The frame: background, the current view, the toast on top.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "orven/tobra/app/draw_common.h"
#include "tovui/draw/text.h"

namespace {

double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(tovui_color c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); }

tovui_color mix(tovui_color a, tovui_color b, double t) {
    return tovui_color_rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a);
}

// The toolkit's font for the size step, so wrapped text matches its lines.
PangoLayout* wrapped_layout(const tobra_frame& f, int width, const char* text, int size_step) {
    int px = tovui::text_px(f.theme, size_step);
    PangoLayout* layout = pango_cairo_create_layout(f.cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, f.theme->font_family[0] ? f.theme->font_family : "Sans");
    pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout, text, -1);
    return layout;
}

}  // namespace

double tobra_contrast(tovui_color a, tovui_color b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

tovui_color tobra_readable_ink(tovui_color want, tovui_color fill, double min_ratio) {
    if (tobra_contrast(want, fill) >= min_ratio) return want;
    tovui_color white = tovui_color_rgba(1, 1, 1, want.a), black = tovui_color_rgba(0, 0, 0, want.a);
    // Keep the ink on its side of the fill when that side has room enough.
    bool lighter = luminance(want) >= luminance(fill);
    tovui_color toward = lighter ? white : black;
    if (tobra_contrast(toward, fill) < min_ratio) toward = lighter ? black : white;
    for (int step = 1; step < 100; ++step) {
        tovui_color c = mix(want, toward, step / 100.0);
        if (tobra_contrast(c, fill) >= min_ratio) return c;
    }
    return toward;
}

tovui_color tobra_frame::ink(int slot, int fill_slot, bool large) const {
    return tobra_readable_ink(color(slot), color(fill_slot), large ? 3.0 : 4.5);
}

void tobra_draw_card(const tobra_frame& f, tovui_rect r) {
    tovui_fill_round(f.cr, r, f.s(8), f.color(TOVUI_PANEL));
    tovui_stroke_round(f.cr, r, f.s(8), 1, f.color(TOVUI_BORDER));
}

void tobra_draw_label(const tobra_frame& f, tovui_rect r, const char* msgid, int size_step) {
    tovui_draw_text(f.cr, f.theme, r, tovui_tr(msgid), size_step, true, 0, f.ink(TOVUI_TEXT_LABEL, TOVUI_PANEL));
}

void tobra_text(const tobra_frame& f, tovui_rect r, const char* text, int size, bool bold, int align, tovui_color ink) {
    tovui_draw_text(f.cr, f.theme, r, text, size, bold, align, ink);
}

int tobra_wrapped_height(const tobra_frame& f, int width, const char* text, int size_step) {
    if (!text || !*text || width <= 0) return 0;
    PangoLayout* layout = wrapped_layout(f, width, text, size_step);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    g_object_unref(layout);
    return th;
}

void tobra_draw_wrapped(const tobra_frame& f, tovui_rect r, const char* text, int size_step, int align, tovui_color ink) {
    if (!text || !*text || r.w <= 0 || r.h <= 0) return;
    PangoLayout* layout = wrapped_layout(f, r.w, text, size_step);
    pango_layout_set_height(layout, r.h * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, align == 1 ? PANGO_ALIGN_CENTER : (align == 2 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT));
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    cairo_save(f.cr);
    cairo_rectangle(f.cr, r.x, r.y, r.w, r.h);
    cairo_clip(f.cr);
    tovui_set_source(f.cr, ink);
    cairo_move_to(f.cr, r.x, r.y + (r.h - th) / 2.0);
    pango_cairo_show_layout(f.cr, layout);
    cairo_restore(f.cr);
    g_object_unref(layout);
}

int tobra_card_top(const tobra_frame& f, int card_h, int padding) {
    int header = f.t(TOBRA_HEADER_ROW);
    int room = f.H - header - padding;
    if (card_h > room) return header + f.s(6);
    return header + (room - card_h) / 2;
}

void on_draw(tovui_window* win, cairo_t* cr, int w, int h, void* ctx) {
    auto* st = static_cast<tobra_state*>(ctx);
    tobra_frame f{win, cr, tovui_theme(win), w, h};
    tovui_fill_rect(cr, tobra_rect(0, 0, w, h), f.color(TOVUI_BG));
    tovui_hits_clear(win);
    switch (st->view) {
        case TOBRA_VIEW_SETUP:
        case TOBRA_VIEW_UNLOCK: tobra_draw_auth_view(st, f); break;
        case TOBRA_VIEW_LIST: tobra_draw_accounts_view(st, f); break;
        case TOBRA_VIEW_FORM: tobra_draw_form_view(st, f); break;
        case TOBRA_VIEW_CHKEY: tobra_draw_chkey_view(st, f); break;
        case TOBRA_VIEW_DELETE: tobra_draw_delete_view(st, f); break;
        default: break;
    }
    tovui_draw_toast(win, cr);
}
