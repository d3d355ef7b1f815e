#include "tovui/tovui.h"

#include <cairo/cairo.h>

#include <algorithm>
#include <cmath>

namespace {

void round_path(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::clamp(r, 0.0, std::min(w, h) / 2.0);
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace

extern "C" {

void tovui_set_source(cairo_t* cr, tovui_color c) {
    // The bytes the argb names, which contrast is measured on: cairo's own
    // way from the doubles to the surface's bytes can land one step above.
    auto channel = [&c](int shift) { return ((c.argb >> shift) & 0xffu) / 255.0; };
    if (cr) cairo_set_source_rgba(cr, channel(16), channel(8), channel(0), c.a);
}

void tovui_fill_rect(cairo_t* cr, tovui_rect r, tovui_color c) {
    if (!cr || r.w <= 0 || r.h <= 0) return;
    cairo_new_path(cr);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    tovui_set_source(cr, c);
    cairo_fill(cr);
}

void tovui_fill_round(cairo_t* cr, tovui_rect r, double radius, tovui_color c) {
    if (!cr || r.w <= 0 || r.h <= 0) return;
    cairo_new_path(cr);
    round_path(cr, r.x, r.y, r.w, r.h, radius);
    tovui_set_source(cr, c);
    cairo_fill(cr);
}

void tovui_stroke_round(cairo_t* cr, tovui_rect r, double radius, double line_width, tovui_color c) {
    if (!cr || r.w <= 0 || r.h <= 0 || line_width <= 0) return;
    // Inset by half the width so the whole line stays inside the rectangle.
    double half = line_width / 2.0;
    double w = r.w - line_width, h = r.h - line_width;
    if (w <= 0 || h <= 0) return;
    cairo_new_path(cr);
    round_path(cr, r.x + half, r.y + half, w, h, radius - half);
    tovui_set_source(cr, c);
    cairo_set_line_width(cr, line_width);
    cairo_stroke(cr);
}

}  // extern "C"
