// The frame: background, the current view, the toast on top.
#include <pango/pangocairo.h>

#include <algorithm>

#include "orven/tobra/app/draw_common.h"
#include "orven/tobra/app/min_size.h"

namespace tobra {

namespace {

// The toolkit's font for the size step, so wrapped text matches its lines.
PangoLayout* wrapped_layout(const tovui_frame& f, int width, const char* text, int size_step, bool bold) {
    // Pango sizes are in units of 1/PANGO_SCALE, so pixels are multiplied by the scale.
    int px = tovui_text_px(f.theme, size_step);
    PangoLayout* layout = pango_cairo_create_layout(f.cr);
    PangoFontDescription* font = pango_font_description_new();
    // An empty theme family falls back to "Sans".
    pango_font_description_set_family(font, f.theme->font_family[0] ? f.theme->font_family : "Sans");
    pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
    if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_width(layout, width * PANGO_SCALE);
    // Wrapping breaks at words but splits a word that alone is wider than the width.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout, text, -1);
    return layout;
}

}  // namespace

void draw_card(const tovui_frame& f, tovui_rect r) {
    tovui_fill_round(f.cr, r, f.px(8), f.color(TOVUI_PANEL));
    tovui_stroke_round(f.cr, r, f.px(8), 1, f.color(TOVUI_BORDER));
}

void draw_label(const tovui_frame& f, tovui_rect r, const char* msgid, int size_step) {
    f.text(r, tovui_tr(msgid), size_step, true, 0, TOVUI_TEXT_LABEL, TOVUI_PANEL);
}

// Measures the height the text needs when wrapped at width; empty text or a width of zero or less
// gives 0.
int wrapped_height(const tovui_frame& f, int width, const char* text, int size_step, bool bold) {
    if (!text || !*text || width <= 0) return 0;
    PangoLayout* layout = wrapped_layout(f, width, text, size_step, bold);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    g_object_unref(layout);
    return th;
}

void draw_wrapped(const tovui_frame& f, tovui_rect r, const char* text, int size_step, int align, int ink_slot,
                  int fill_slot, bool bold) {
    if (!text || !*text || r.w <= 0 || r.h <= 0) return;
    PangoLayout* layout = wrapped_layout(f, r.w, text, size_step, bold);
    // Bounding the height together with end ellipsizing makes text that does not fit end in an
    // ellipsis.
    pango_layout_set_height(layout, r.h * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    // align 1 is centre, 2 is right, any other value is left.
    pango_layout_set_alignment(layout, align == 1 ? PANGO_ALIGN_CENTER : (align == 2 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT));
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    cairo_save(f.cr);
    cairo_rectangle(f.cr, r.x, r.y, r.w, r.h);
    cairo_clip(f.cr);
    tovui_color ink = f.ink_on(f.color(ink_slot), f.color(fill_slot), size_step, bold);
    // The text block is centred vertically. With r.h 40 and th 20, top is r.y + 10; text taller
    // than r starts above it and is cut by the clip.
    double top = r.y + (r.h - th) / 2.0;
    PangoRectangle box;
    pango_layout_get_pixel_extents(layout, &box, nullptr);
    // The ink box of the laid-out text, its pixel size and whether Pango had to ellipsize it are
    // passed to tovui_note_text.
    tovui_note_text(f.cr, tovui_rect{r.x + box.x, static_cast<int>(top) + box.y, box.width, box.height}, text,
                    tovui_text_px(f.theme, size_step), bold, ink, pango_layout_is_ellipsized(layout));
    tovui_set_source(f.cr, ink);
    cairo_move_to(f.cr, r.x, top);
    pango_cairo_show_layout(f.cr, layout);
    cairo_restore(f.cr);
    g_object_unref(layout);
}

// Text that fits on one bold line at size -1 takes line_h. Otherwise it takes the wrapped height
// plus 4 scaled pixels, and never less than line_h.
int message_height(const tovui_frame& f, int width, const char* text, int line_h) {
    if (!text || !*text || tovui_text_width(f.cr, f.theme, text, -1, true) <= width) return line_h;
    return std::max(line_h, wrapped_height(f, width, text, -1, true) + f.px(4));
}

void draw_message(const tovui_frame& f, tovui_rect r, const char* text) {
    if (!text || !*text) return;
    // The same width test as message_height, so a message is drawn on one line exactly when its
    // height was measured as one line.
    if (tovui_text_width(f.cr, f.theme, text, -1, true) <= r.w)
        f.text(r, text, -1, true, 1, TOVUI_DANGER, TOVUI_PANEL);
    else
        draw_wrapped(f, r, text, -1, 1, TOVUI_DANGER, TOVUI_PANEL, true);
}

// Centres a card in the space below the header, less the padding. With h 600, header 60 and
// padding 20, room is 520, and a 320-high card starts at 60 + 100 = 160. A card taller than room
// is pinned 6 scaled pixels under the header.
int card_top(const tovui_frame& f, int card_h, int padding) {
    int header = f.row(header_row);
    int room = f.h - header - padding;
    if (card_h > room) return header + f.px(6);
    return header + (room - card_h) / 2;
}

}  // namespace tobra

void on_draw(tovui_window* win, cairo_t* cr, int w, int h, void* ctx) {
    auto* st = static_cast<tobra_state*>(ctx);
    tovui_frame f = tovui_frame::of(win, cr, w, h);
    tovui_fill_rect(cr, tobra::rect(0, 0, w, h), f.color(TOVUI_BG));
    // Hit regions are cleared every frame before the views register their own.
    tovui_hits_clear(win);
    // The minimum window size is computed only when flagged, then the flag is cleared.
    if (st->min_size_due) {
        tobra::window_size least = tobra::min_window_size(win, cr);
        tovui_set_min_size(win, least.w, least.h);
        st->min_size_due = false;
    }
    switch (st->view) {
        case tobra_view::VIEW_SETUP:
        case tobra_view::VIEW_UNLOCK: tobra::draw_auth_view(st, f); break;
        case tobra_view::VIEW_ACCOUNTS: tobra::draw_accounts_view(st, f); break;
        case tobra_view::VIEW_FORM: tobra::draw_form_view(st, f); break;
        case tobra_view::VIEW_CHANGE_KEY: tobra::draw_chkey_view(st, f); break;
        case tobra_view::VIEW_DELETE_CONFIRM: tobra::draw_delete_view(st, f); break;
        // Any other view draws only the background and the toast.
        default: break;
    }
    // Drawn last so the toast sits on top of every view.
    tovui_draw_toast(win, cr);
}
