/*
 * Measures and draws single-paragraph text with pango on cairo through one cached layout and font
 * description. A helper thread can load a font map ahead of time, and the first layout creation
 * joins that thread and installs its map as the default. The font is reparsed only when the
 * family, weight or computed pixel size changes. release_text_resources drops the cache, and the
 * next call rebuilds it.
 */
#include "tovui/draw/text.h"

#include "tovui/draw/text_log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace tovui {

namespace {

// Lets unique_ptr release pango objects through GObject reference counting.
struct GObjectDeleter {
    void operator()(void* p) const { g_object_unref(p); }
};
struct FontDescDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};

// Building a layout and parsing a font per call costs more than the drawing;
// one layout serves every call, updated to the cairo context in use.
struct LayoutCache {
    std::unique_ptr<PangoLayout, GObjectDeleter> layout;
    std::unique_ptr<PangoFontDescription, FontDescDeleter> font;
    // The font string last applied, such as "Sans Bold 14px", compared on each call to skip
    // reparsing.
    std::string font_key;
};

// Scales the default base size and least size in text_px; a theme with a fixed base_font_px
// ignores it.
double g_text_base_scale = 1.0;

// Loading fontconfig's configuration and the first font takes tens of
// milliseconds; a window starts that on a helper thread while it connects
// and maps, and the first text call takes over the warmed font map.
struct Warmup {
    std::thread thread;
    PangoFontMap* map = nullptr;
    // Releases a map that no text call took, after the thread has finished writing it.
    ~Warmup() {
        if (thread.joinable()) thread.join();
        if (map) g_object_unref(map);
    }
};

Warmup& warmup() {
    static Warmup w;
    return w;
}

// The thread writes map last, so it is read only after the join; once the map becomes the default,
// pango keeps its own reference.
void finish_warmup() {
    Warmup& w = warmup();
    if (!w.thread.joinable()) return;
    w.thread.join();
    if (w.map) {
        pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(w.map));
        g_object_unref(w.map);
        w.map = nullptr;
    }
}

LayoutCache& cache() {
    static LayoutCache c;
    return c;
}

}  // namespace

// Does nothing while a thread runs or once a layout exists, because a default map is then already
// in use.
void start_text_warmup() {
    Warmup& w = warmup();
    if (w.thread.joinable() || cache().layout) return;
    w.thread = std::thread([&w] {
        PangoFontMap* map = pango_cairo_font_map_new();
        PangoContext* ctx = pango_font_map_create_context(map);
        PangoFontDescription* desc = pango_font_description_from_string("Sans 14px");
        if (PangoFont* font = pango_font_map_load_font(map, ctx, desc)) g_object_unref(font);
        pango_font_description_free(desc);
        g_object_unref(ctx);
        w.map = map;
    });
}

// The warmup is finished first, so its map cannot be installed over the cleared default later.
void release_text_resources() {
    finish_warmup();
    LayoutCache& c = cache();
    c.layout.reset();
    c.font.reset();
    c.font_key.clear();
    pango_cairo_font_map_set_default(nullptr);
}

double text_base_scale() { return g_text_base_scale; }
void set_text_base_scale(double scale) { g_text_base_scale = scale > 0 ? scale : 1.0; }

// Example with no theme and base scale 1: base is 14 and least is 10; step 3 gives 20, and step -5
// would give 4 but is raised to 10. A fixed base_font_px of 16 makes least 11.
int text_px(const tovui_theme_data* theme, int size_step) {
    size_step = std::clamp(size_step, -5, 3);
    double ts = theme && theme->text_scale > 0 ? theme->text_scale : 1.0;
    const bool fixed = theme && theme->base_font_px > 0;
    long base = fixed ? theme->base_font_px : std::lround(14.0 * text_base_scale() * ts);
    // The small steps meet at the least size whose strokes still show their
    // ink (10 px). It grows with the text scale, at a slower rate than the
    // base, so that small labels still fit the room of their controls.
    long least = fixed ? std::max<long>(8, std::lround(base * 10.0 / 14.0))
                       : std::lround(text_base_scale() * (10.0 + (ts - 1.0) * 2.0));
    return static_cast<int>(std::max(least, base + std::lround(size_step * 2 * ts)));
}

// The returned layout is shared and holds only the latest call's text. Width and ellipsizing are
// reset because tovui_draw_text may have set them on the previous call.
PangoLayout* prepared_layout(cairo_t* cr, const tovui_theme_data* theme, const char* utf8, int size_step, bool bold) {
    LayoutCache& c = cache();
    if (!c.layout) {
        finish_warmup();
        c.layout.reset(pango_cairo_create_layout(cr));
        pango_layout_set_single_paragraph_mode(c.layout.get(), TRUE);
    } else {
        pango_cairo_update_layout(cr, c.layout.get());
    }
    const char* family = theme && theme->font_family[0] ? theme->font_family : "Sans";
    char key[160];
    // The family is cut to 63 bytes so the key fits its buffer.
    std::snprintf(key, sizeof key, "%.63s%s %dpx", family, bold ? " Bold" : "", text_px(theme, size_step));
    if (c.font_key != key) {
        c.font_key = key;
        c.font.reset(pango_font_description_from_string(key));
        pango_layout_set_font_description(c.layout.get(), c.font.get());
    }
    pango_layout_set_width(c.layout.get(), -1);
    pango_layout_set_ellipsize(c.layout.get(), PANGO_ELLIPSIZE_NONE);
    pango_layout_set_text(c.layout.get(), utf8 ? utf8 : "", -1);
    return c.layout.get();
}

void text_size(cairo_t* cr, const tovui_theme_data* theme, const char* utf8, int size_step, bool bold, int* w, int* h) {
    PangoLayout* layout = prepared_layout(cr, theme, utf8, size_step, bold);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    if (w) *w = tw;
    if (h) *h = th;
}

}  // namespace tovui

// Text wider than the rectangle is ellipsized at its end. Align 1 centres and 2 right-aligns, and
// the text is always centred vertically: a 40 px string centred in a 100 px rectangle starts 30 px
// in.
extern "C" void tovui_draw_text(cairo_t* cr, const tovui_theme_data* theme, tovui_rect rect, const char* utf8,
                                int size_step, bool bold, int align, tovui_color color) {
    if (!cr || !utf8 || !*utf8 || rect.w <= 0 || rect.h <= 0) return;
    PangoLayout* layout = tovui::prepared_layout(cr, theme, utf8, size_step, bold);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    bool ellipsized = tw > rect.w;
    if (ellipsized) {
        pango_layout_set_width(layout, rect.w * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_get_pixel_size(layout, &tw, &th);
    }
    double x = rect.x;
    if (align == 1) x = rect.x + (rect.w - tw) / 2.0;
    else if (align == 2) x = rect.x + rect.w - tw;
    double y = rect.y + (rect.h - th) / 2.0;
    if (tovui::text_log_on()) {
        PangoRectangle ink;
        pango_layout_get_pixel_extents(layout, &ink, nullptr);
        tovui_rect box{static_cast<int>(std::floor(x)) + ink.x, static_cast<int>(std::floor(y)) + ink.y, ink.width,
                       ink.height};
        tovui::text_log_record(cr, box, rect, utf8, tovui::text_px(theme, size_step), bold, color, ellipsized);
    }
    // The clip keeps overhanging glyphs inside the rectangle; cairo_restore then removes it.
    cairo_save(cr);
    cairo_rectangle(cr, rect.x, rect.y, rect.w, rect.h);
    cairo_clip(cr);
    tovui_set_source(cr, color);
    cairo_move_to(cr, std::floor(x), std::floor(y));
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}

extern "C" int tovui_text_px(const tovui_theme_data* theme, int size_step) { return tovui::text_px(theme, size_step); }
extern "C" int tovui_text_width(cairo_t* cr, const tovui_theme_data* theme, const char* utf8, int size_step,
                                bool bold) {
    // Null or empty text measures 0 without touching the layout.
    if (!cr || !utf8 || !*utf8) return 0;
    int w = 0;
    tovui::text_size(cr, theme, utf8, size_step, bold, &w, nullptr);
    return w;
}
