// The frame: background, the current view, the toast on top.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "orven/tobra/app/draw_common.h"

namespace {

double luminance(tovui_color c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

}  // namespace

void tobra_draw_card(const tobra_frame& f, tovui_rect r) {
    tovui_fill_round(f.cr, r, f.s(8), f.color(TOVUI_PANEL));
    tovui_stroke_round(f.cr, r, f.s(8), 1, f.color(TOVUI_BORDER));
}

tovui_color tobra_label_color(const tobra_frame& f) {
    tovui_color label = f.color(TOVUI_TEXT_LABEL);
    if (std::fabs(luminance(label) - luminance(f.color(TOVUI_PANEL))) < 0.3) return f.color(TOVUI_TEXT_MUTED);
    return label;
}

void tobra_draw_label(const tobra_frame& f, tovui_rect r, const char* msgid, int size_step) {
    tovui_draw_text(f.cr, f.theme, r, tovui_tr(msgid), size_step, true, 0, tobra_label_color(f));
}

void tobra_text(const tobra_frame& f, tovui_rect r, const char* text, int size, bool bold, int align, int slot) {
    tovui_draw_text(f.cr, f.theme, r, text, size, bold, align, f.color(slot));
}

void tobra_draw_wrapped(const tobra_frame& f, tovui_rect r, const char* text, int size_step, int align, int slot) {
    if (!text || !*text || r.w <= 0 || r.h <= 0) return;
    double scale = f.theme->text_scale > 0 ? f.theme->text_scale : 1.0;
    int base = f.theme->base_font_px > 0 ? f.theme->base_font_px : static_cast<int>(std::lround(14 * tovui_scale(f.win)));
    int px = std::max(8, base + static_cast<int>(std::lround(size_step * 2 * scale)));
    PangoLayout* layout = pango_cairo_create_layout(f.cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, f.theme->font_family[0] ? f.theme->font_family : "Sans");
    pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, r.w * PANGO_SCALE);
    pango_layout_set_height(layout, r.h * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, align == 1 ? PANGO_ALIGN_CENTER : (align == 2 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT));
    pango_layout_set_text(layout, text, -1);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    cairo_save(f.cr);
    cairo_rectangle(f.cr, r.x, r.y, r.w, r.h);
    cairo_clip(f.cr);
    tovui_set_source(f.cr, f.color(slot));
    cairo_move_to(f.cr, r.x, r.y + (r.h - th) / 2.0);
    pango_cairo_show_layout(f.cr, layout);
    cairo_restore(f.cr);
    pango_font_description_free(font);
    g_object_unref(layout);
}

int tobra_card_top(const tobra_frame& f, int card_h, int padding) {
    int header = f.t(36);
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
