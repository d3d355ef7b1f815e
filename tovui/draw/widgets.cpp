// The toolkit's own widgets: header band, button, input field, toggle, toast.
#include "base/clock.h"
#include "tovui/core/utf8.h"
#include "tovui/core/window_parts.h"
#include "tovui/draw/text.h"
#include "tovui/draw/text_log.h"
#include "tovui/frame.h"

#include <algorithm>
#include <string>

namespace {

// Reads colour slot i from the window's theme table by reference; i is one of the TOVUI_ slot
// constants used below.
const tovui_color& slot(tovui_window* win, int i) { return tovui_theme(win)->colors[i]; }

// Keeps r, g and b and replaces the alpha with a; the toast uses 0.92 so its pill is nearly
// opaque.
tovui_color with_alpha(tovui_color c, double a) { return tovui_color_rgba(c.r, c.g, c.b, a); }

// The theme's ink for a text, made readable on the fill it is drawn on.
tovui_color ink_on(tovui_window* win, tovui_color ink, tovui_color fill, int size_step, bool bold) {
    // Builds a frame with no cairo context only to reach ink_on, which reads just the theme; the
    // size passed in plays no part there.
    return tovui_frame::of(win, nullptr, tovui_width(win), tovui_height(win)).ink_on(ink, fill, size_step, bold);
}

// The field's text as shown: bullets when masked.
std::string shown_text(const char* text, bool masked) {
    // A null text shows as empty.
    std::string s = text ? text : "";
    if (!masked) return s;
    std::string out;
    // One bullet per character that utf8_count reports, so a five-character secret becomes five
    // bullets and its real text never reaches the layout.
    for (size_t i = 0, n = tovui::utf8_count(s); i < n; ++i) out += "\xe2\x80\xa2";
    return out;
}

// Room the widgets keep around their texts, nominal px.
constexpr int header_pad = 12;
constexpr int button_pad = 4;
constexpr int input_pad = 8;
// The caret is 2 nominal px wide and sits 1 nominal px from the text; tovui_input_width reserves
// one gap on each side of it.
constexpr int caret_nominal_w = 2;
constexpr int caret_nominal_gap = 1;

// At least one device px, so the caret still shows if scaling rounds 2 nominal px down to 0.
int caret_width(tovui_window* win) { return std::max(1, tovui_scale_px(win, caret_nominal_w)); }

// Measured width of utf8 in the theme's font at this size step; the width helpers below add their
// padding to it.
int text_w(cairo_t* cr, tovui_window* win, const char* utf8, int size_step, bool bold) {
    return tovui_text_width(cr, tovui_theme(win), utf8, size_step, bold);
}

}  // namespace

extern "C" {

void tovui_draw_header(tovui_window* win, cairo_t* cr, const void* /*reserved*/, const char* title,
                       const char* subtitle) {
    if (!win || !cr) return;
    const int width = tovui_width(win);
    // The band is a touch-sized row of 36 nominal px, and both texts take its full height h.
    int h = tovui_touch_row_px(win, 36);
    int pad = tovui_scale_px(win, header_pad);
    tovui_fill_rect(cr, {0, 0, width, h}, slot(win, TOVUI_TOOLBAR));
    int sub_w = 0;
    if (subtitle && *subtitle) {
        tovui::text_size(cr, tovui_theme(win), subtitle, -1, false, &sub_w, nullptr);
        // The subtitle is measured first and capped at half the room between the pads: width 400
        // and pad 12 allow at most 188 px. Its box ends at the right pad.
        sub_w = std::min(sub_w, (width - 2 * pad) / 2);
        tovui_draw_text(cr, tovui_theme(win), {width - pad - sub_w, 0, sub_w, h}, subtitle, -1, false, 2,
                        ink_on(win, slot(win, TOVUI_TEXT_MUTED), slot(win, TOVUI_TOOLBAR), -1, false));
    }
    // The title gets what is left, less a pad-wide gap only when a subtitle takes room; with no
    // subtitle it spans width - 2*pad.
    int gap = sub_w > 0 ? pad : 0;
    tovui_draw_text(cr, tovui_theme(win), {pad, 0, width - 2 * pad - sub_w - gap, h}, title, 1, true, 0,
                    ink_on(win, slot(win, TOVUI_TEXT), slot(win, TOVUI_TOOLBAR), 1, true));
    // The divider is filled last so it lies over the band's bottom row.
    tovui_fill_rect(cr, {0, h - 1, width, 1}, slot(win, TOVUI_DIVIDER));
}

void tovui_draw_button(tovui_window* win, cairo_t* cr, tovui_rect rect, const char* label, int kind, int index,
                       bool primary, bool selected, bool focused) {
    if (!win || !cr) return;
    double radius = tovui_scale_px(win, 6);
    // Primary wins over selected, which wins over the plain button slot.
    tovui_color fill = primary ? slot(win, TOVUI_ACCENT) : selected ? slot(win, TOVUI_COLOR21) : slot(win, TOVUI_BUTTON);
    tovui_fill_round(cr, rect, radius, fill);
    // A focused button gets a 2-wide focus stroke instead of the 1-wide border, never both.
    if (focused) tovui_stroke_round(cr, rect, radius, 2, slot(win, TOVUI_FOCUS));
    else tovui_stroke_round(cr, rect, radius, 1, slot(win, TOVUI_BORDER));
    int pad = tovui_scale_px(win, button_pad);
    // Primary and selected buttons sit on a marking fill, so their label uses fill_ink, the
    // theme's light or dark text, whichever reads better; plain buttons take the theme text made
    // readable on the button fill.
    tovui_color ink = primary || selected ? tovui_frame::of(win, cr, tovui_width(win), tovui_height(win)).fill_ink(fill)
                                          : ink_on(win, slot(win, TOVUI_TEXT), fill, -1, false);
    // The label is bold only on a primary button and is laid out inside the rect less button_pad
    // on each side.
    tovui_draw_text(cr, tovui_theme(win), {rect.x + pad, rect.y, rect.w - 2 * pad, rect.h}, label, -1, primary, 1, ink);
    // The whole rect, padding included, is the hit region for kind and index.
    tovui_hit_add(win, rect, kind, index);
}

void tovui_draw_input(tovui_window* win, cairo_t* cr, tovui_rect rect, const char* placeholder, const char* text,
                      bool masked, bool focused, int kind, int index) {
    if (!win || !cr) return;
    double radius = tovui_scale_px(win, 4);
    tovui_fill_round(cr, rect, radius, slot(win, TOVUI_DISPLAY));
    if (focused) tovui_stroke_round(cr, rect, radius, 2, slot(win, TOVUI_FOCUS));
    else tovui_stroke_round(cr, rect, radius, 1, slot(win, TOVUI_BORDER));
    int pad = tovui_scale_px(win, input_pad);
    // inner is the rect less input_pad on left and right; text, placeholder and caret all lay out
    // from inner.x.
    tovui_rect inner{rect.x + pad, rect.y, rect.w - 2 * pad, rect.h};
    std::string shown = shown_text(text, masked);
    int caret_w = caret_width(win);
    int caret_gap = tovui_scale_px(win, caret_nominal_gap);
    const tovui_color muted = ink_on(win, slot(win, TOVUI_TEXT_MUTED), slot(win, TOVUI_DISPLAY), -1, false);
    if (shown.empty()) {
        // When focused, the placeholder is shifted right past the caret and a gap on each side of
        // it, so the caret never covers its first letter.
        if (placeholder && *placeholder && !focused)
            tovui_draw_text(cr, tovui_theme(win), inner, placeholder, -1, false, 0, muted);
        else if (placeholder && *placeholder)
            tovui_draw_text(cr, tovui_theme(win), {inner.x + caret_w + caret_gap * 2, inner.y,
                                                   inner.w - caret_w - caret_gap * 2, inner.h},
                            placeholder, -1, false, 0, muted);
    }
    int tw = 0, th = 0;
    // On an empty field "Ag" is measured only to get a line height th for the caret; tw is then
    // reset to 0 so the caret sits at the start.
    tovui::text_size(cr, tovui_theme(win), shown.empty() ? "Ag" : shown.c_str(), -1, false, &tw, &th);
    if (shown.empty()) tw = 0;
    // room is the width left for text once the caret and one gap are kept at its end.
    int room = inner.w - caret_w - caret_gap;
    if (!shown.empty()) {
        // Too long: show the end so the caret stays in view.
        PangoLayout* layout = tovui::prepared_layout(cr, tovui_theme(win), shown.c_str(), -1, false);
        // Wider text moves left by its overflow: tw 300 and room 200 start it at inner.x - 100, so
        // its last 200 px and the caret show; shorter text starts at inner.x.
        double x = inner.x + std::min(0, room - tw);
        cairo_save(cr);
        cairo_rectangle(cr, inner.x, rect.y, inner.w, rect.h);
        // The clip keeps scrolled-off text from drawing over the padding and border.
        cairo_clip(cr);
        const tovui_color ink = ink_on(win, slot(win, TOVUI_TEXT), slot(win, TOVUI_DISPLAY), -1, false);
        if (tovui::text_log_on() && !masked) {
            // A field scrolls its text: only the part in view counts, and it is no cut.
            PangoRectangle box;
            pango_layout_get_pixel_extents(layout, &box, nullptr);
            int x0 = std::max(inner.x, static_cast<int>(x) + box.x);
            int x1 = std::min(inner.x + inner.w, static_cast<int>(x) + box.x + box.width);
            // Masked text is never logged. The logged box is the ink extents moved to where the
            // text is drawn and cut to inner horizontally; passing it as both ink and box means
            // text_log_record never marks it clipped.
            tovui_rect seen{x0, rect.y + (rect.h - th) / 2 + box.y, x1 - x0, box.height};
            tovui::text_log_record(cr, seen, seen, shown.c_str(), tovui::text_px(tovui_theme(win), -1), false, ink,
                                   false);
        }
        tovui_set_source(cr, ink);
        // Vertically centred with th, the height measured for this same text.
        cairo_move_to(cr, x, rect.y + (rect.h - th) / 2.0);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
    }
    if (focused) {
        // The caret follows the text one gap later, or sits at room when the text scrolls; its
        // height is th, but no more than the rect less 4 nominal px above and below.
        int cx = inner.x + std::min(tw, room) + caret_gap;
        int ch = std::min(rect.h - 2 * tovui_scale_px(win, 4), th);
        tovui_fill_rect(cr, {cx, rect.y + (rect.h - ch) / 2, caret_w, ch}, slot(win, TOVUI_FOCUS));
    }
    tovui_hit_add(win, rect, kind, index);
}

int tovui_header_width(tovui_window* win, cairo_t* cr, const char* title, const char* subtitle) {
    const int pad = tovui_scale_px(win, header_pad);
    const int title_w = text_w(cr, win, title, 1, true);
    const int sub_w = text_w(cr, win, subtitle, -1, false);
    // The subtitle gets at most half the room between the pads, the title what is left after a gap.
    if (sub_w == 0) return 2 * pad + title_w;
    // Mirrors tovui_draw_header: the subtitle must fit in half the room between the pads, and
    // title, gap and subtitle must fit together. With pad 12, subtitle 100 and title 150, max(224,
    // 286) gives 286.
    return std::max(2 * pad + 2 * sub_w, 3 * pad + sub_w + title_w);
}

int tovui_button_width(tovui_window* win, cairo_t* cr, const char* label, bool primary) {
    // Label width plus button_pad on each side, the same label box tovui_draw_button uses.
    return 2 * tovui_scale_px(win, button_pad) + text_w(cr, win, label, -1, primary);
}

int tovui_input_width(tovui_window* win, cairo_t* cr, const char* placeholder, bool focused) {
    // Caret room counts only when focused, matching the placeholder shift in tovui_draw_input: the
    // caret plus a gap on each side.
    const int caret_room = focused ? caret_width(win) + 2 * tovui_scale_px(win, caret_nominal_gap) : 0;
    return 2 * tovui_scale_px(win, input_pad) + caret_room + text_w(cr, win, placeholder, -1, false);
}

void tovui_draw_toggle(tovui_window* win, cairo_t* cr, tovui_rect rect, const char* label, bool on, int kind,
                       int index, bool focused) {
    if (!win || !cr) return;
    int pad = tovui_scale_px(win, 8);
    int pill_h = std::min(rect.h - 2 * tovui_scale_px(win, 4), tovui_scale_px(win, 22));
    // The pill is at most 22 nominal px high with 4 nominal px kept above and below, and twice its
    // height less 4 nominal px wide, so 22 high gives 40 wide at scale 1.
    int pill_w = pill_h * 2 - tovui_scale_px(win, 4);
    // The pill is right-aligned inside pad; the label gets the span from rect.x + pad up to one
    // pad before the pill.
    tovui_rect pill{rect.x + rect.w - pad - pill_w, rect.y + (rect.h - pill_h) / 2, pill_w, pill_h};
    if (focused) tovui_stroke_round(cr, rect, tovui_scale_px(win, 6), 2, slot(win, TOVUI_FOCUS));
    tovui_draw_text(cr, tovui_theme(win), {rect.x + pad, rect.y, pill.x - rect.x - 2 * pad, rect.h}, label, -1, false,
                    0, slot(win, TOVUI_TEXT));
    tovui_fill_round(cr, pill, pill_h / 2.0, on ? slot(win, TOVUI_ACCENT) : slot(win, TOVUI_BORDER));
    int inset = std::max(2, tovui_scale_px(win, 3));
    int knob = pill_h - 2 * inset;
    // The knob is a circle inset by at least 2 device px; on puts it at the pill's right end, off
    // at its left end.
    int kx = on ? pill.x + pill.w - inset - knob : pill.x + inset;
    tovui_fill_round(cr, {kx, pill.y + inset, knob, knob}, knob / 2.0,
                     on ? slot(win, TOVUI_ON_ACCENT) : slot(win, TOVUI_TEXT));
    tovui_hit_add(win, rect, kind, index);
}

void tovui_draw_toast(tovui_window* win, cairo_t* cr) {
    if (!win || !cr) return;
    tovui::Toast& toast = tovui::window_toast(win);
    const int width = tovui_width(win);
    // painted is set on every call, even when nothing is shown; the toast is drawn only while
    // pending and before its expiry on the monotonic clock.
    toast.painted = true;
    if (!toast.pending || base::monotonic_ms() >= toast.expiry) return;
    int pad_x = tovui_scale_px(win, 16);
    int max_w = width * 9 / 10;
    int tw = 0, th = 0;
    tovui::text_size(cr, tovui_theme(win), toast.text.c_str(), -1, false, &tw, &th);
    int w = std::min(max_w, tw + 2 * pad_x);
    int h = th + 2 * tovui_scale_px(win, 10);
    // The pill is centred, at most 9/10 of the window wide, and sits 24 nominal px above the
    // bottom edge.
    tovui_rect r{(width - w) / 2, tovui_height(win) - tovui_scale_px(win, 24) - h, w, h};
    tovui_color pill = with_alpha(slot(win, TOVUI_TEXT), 0.92);
    tovui_fill_round(cr, r, h / 2.0, pill);
    // The toast inverts the theme: a pill in the text colour, with the background colour as ink,
    // made readable against the text slot.
    tovui_draw_text(cr, tovui_theme(win), {r.x + pad_x, r.y, r.w - 2 * pad_x, r.h}, toast.text.c_str(), -1, false, 1,
                    ink_on(win, slot(win, TOVUI_BG), slot(win, TOVUI_TEXT), -1, false));
}

}  // extern "C"
