#include "tovui/draw/text_log.h"

#include "base/env.h"
#include "tovui/core/log_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>

namespace tovui {

namespace {

struct TextLog {
    std::string path;
    std::string frame;  // lines of the frame being drawn, written at its end
    TextLog() {
        if (const char* p = base::env_nonempty("TOVUI_TEXT_LOG")) path = p;
    }
};

TextLog& text_log() {
    static TextLog log;
    return log;
}

std::string hex_rgb(tovui_color c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06x", c.argb & 0xffffffu);
    return buf;
}

// The most common opaque colour of a surface in the box (x, y, w, h).
bool most_common_colour(cairo_surface_t* src, int x, int y, int w, int h, tovui_color& out) {
    if (w <= 0 || h <= 0) return false;
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* c = cairo_create(img);
    cairo_set_source_surface(c, src, -x, -y);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_flush(img);
    const unsigned char* data = cairo_image_surface_get_data(img);
    int stride = cairo_image_surface_get_stride(img);
    std::unordered_map<uint32_t, int> count;
    uint32_t best = 0;
    int best_n = 0;
    for (int row_y = 0; row_y < h; ++row_y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + row_y * stride);
        for (int col = 0; col < w; ++col) {
            // Beyond the buffer's edge: nothing there (an xlib buffer reads back opaque).
            if ((row[col] >> 24) == 0) continue;
            uint32_t px = row[col] | 0xff000000u;
            int n = ++count[px];
            if (n > best_n) best_n = n, best = px;
        }
    }
    cairo_surface_destroy(img);
    if (best_n == 0) return false;
    out = tovui_color_from_argb(best);
    return true;
}

// The most common colour of the back buffer in the device box.
bool colour_under(cairo_t* cr, double x0, double y0, double x1, double y1, tovui_color& out) {
    int ix = static_cast<int>(std::floor(x0)), iy = static_cast<int>(std::floor(y0));
    int w = static_cast<int>(std::ceil(x1)) - ix, h = static_cast<int>(std::ceil(y1)) - iy;
    return most_common_colour(cairo_get_target(cr), ix, iy, w, h, out);
}

// The ink as the back buffer holds it where it covers bg fully: painted
// over bg on a pixel of the same kind of surface and read back. The 8-bit
// channels a surface stores need not be the ones the colour's argb names
// (cairo passes 16-bit channels that the renderer cuts), nor need a
// translucent ink blend as a computation here would.
tovui_color drawn_over(cairo_t* cr, tovui_color ink, tovui_color bg) {
    cairo_surface_t* probe = cairo_surface_create_similar(cairo_get_target(cr), CAIRO_CONTENT_COLOR, 1, 1);
    cairo_t* c = cairo_create(probe);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    tovui_set_source(c, bg);
    cairo_paint(c);
    cairo_set_operator(c, CAIRO_OPERATOR_OVER);
    tovui_set_source(c, ink);
    cairo_paint(c);
    cairo_destroy(c);
    tovui_color out = bg;
    most_common_colour(probe, 0, 0, 1, 1, out);
    cairo_surface_destroy(probe);
    return out;
}

}  // namespace

bool text_log_on() { return !text_log().path.empty(); }

void set_text_log_path(const char* path) {
    text_log().path = path ? path : "";
    text_log().frame.clear();
}

void text_log_begin_frame(int w, int h) {
    if (!text_log_on()) return;
    text_log().frame = "frame\t" + std::to_string(w) + "\t" + std::to_string(h) + "\n";
}

void text_log_end_frame() {
    TextLog& log = text_log();
    if (log.path.empty() || log.frame.empty()) return;
    log.frame += "end\n";
    append_to_log(log.path, log.frame);
    log.frame.clear();
}

void text_log_record(cairo_t* cr, tovui_rect ink, tovui_rect box, const char* utf8, int px, bool bold,
                     tovui_color color, bool ellipsized) {
    if (!text_log_on() || !cr || !utf8 || ink.w <= 0 || ink.h <= 0) return;
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    double x0 = ink.x, y0 = ink.y, x1 = ink.x + ink.w, y1 = ink.y + ink.h;
    double vx0 = std::max(x0, cx0), vy0 = std::max(y0, cy0), vx1 = std::min(x1, cx1), vy1 = std::min(y1, cy1);
    if (vx1 <= vx0 || vy1 <= vy0) return;  // not shown at all
    // A pixel of antialiasing lost at an edge is no cut.
    double bx0 = std::max<double>(vx0, box.x), by0 = std::max<double>(vy0, box.y);
    double bx1 = std::min<double>(vx1, box.x + box.w), by1 = std::min<double>(vy1, box.y + box.h);
    bool clipped = std::max({bx0 - x0, by0 - y0, x1 - bx1, y1 - by1}) > 1.0;
    cairo_user_to_device(cr, &vx0, &vy0);
    cairo_user_to_device(cr, &vx1, &vy1);
    tovui_color bg;
    if (!colour_under(cr, std::min(vx0, vx1), std::min(vy0, vy1), std::max(vx0, vx1), std::max(vy0, vy1), bg)) return;
    tovui_color shown = drawn_over(cr, color, bg);
    // Cut, not rounded: a ratio just under a bound never reads as the bound.
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.2f", std::floor(tovui_contrast_ratio(shown, bg) * 100) / 100);
    text_log().frame += std::string("text\t") + ratio + "\t" + hex_rgb(shown) + "\t" + hex_rgb(bg) + "\t" +
                        std::to_string(px) + "\t" + (bold ? "1" : "0") + "\t" +
                        (ellipsized ? "ellipsized" : clipped ? "clipped" : "-") + "\t" +
                        std::to_string(static_cast<int>(std::lround(std::min(vx0, vx1)))) + "," +
                        std::to_string(static_cast<int>(std::lround(std::min(vy0, vy1)))) + "," +
                        std::to_string(static_cast<int>(std::lround(std::fabs(vx1 - vx0)))) + "," +
                        std::to_string(static_cast<int>(std::lround(std::fabs(vy1 - vy0)))) + "\t" + log_field(utf8) +
                        "\n";
}

void text_log_hit(tovui_rect rect, int kind, int index) {
    TextLog& log = text_log();
    if (log.path.empty() || log.frame.empty()) return;
    log.frame += "hit\t" + std::to_string(kind) + "\t" + std::to_string(index) + "\t" + std::to_string(rect.x) + "," +
                 std::to_string(rect.y) + "," + std::to_string(rect.w) + "," + std::to_string(rect.h) + "\n";
}

}  // namespace tovui

extern "C" void tovui_note_text(cairo_t* cr, tovui_rect ink, const char* utf8, int px, bool bold, tovui_color color,
                                bool cut) {
    tovui::text_log_record(cr, ink, ink, utf8, px, bold, color, cut);
}
