// Drawing on an image surface: no display needed.
#include "tovui/draw/text.h"
#include "tovui/theme/theme.h"
#include "tovui/tovui.h"

#include <cairo/cairo.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct Canvas {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 40), cairo_surface_destroy};
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr{cairo_create(surface.get()), cairo_destroy};

    uint32_t pixel(int x, int y) {
        cairo_surface_flush(surface.get());
        auto* data = cairo_image_surface_get_data(surface.get());
        int stride = cairo_image_surface_get_stride(surface.get());
        return reinterpret_cast<uint32_t*>(data + y * stride)[x];
    }
};

}  // namespace

TEST(Draw, TextPixelSizes) {
    tovui::set_text_base_scale(1.0);
    auto t = tovui::dark_theme();
    EXPECT_EQ(tovui::text_px(&t, 0), 14);
    EXPECT_EQ(tovui::text_px(&t, -1), 12);
    EXPECT_EQ(tovui::text_px(&t, 3), 20);
    EXPECT_EQ(tovui::text_px(&t, 9), 20);   // clamped to 3
    EXPECT_EQ(tovui::text_px(&t, -5), 8);   // never below 8
    t.base_font_px = 18;
    t.text_scale = 1.5;
    EXPECT_EQ(tovui::text_px(&t, -1), 15);
    tovui::set_text_base_scale(2.0);
    t = tovui::dark_theme();
    EXPECT_EQ(tovui::text_px(&t, 0), 28);
    tovui::set_text_base_scale(1.0);
}

TEST(Draw, ShapesStayInsideTheirRectangle) {
    Canvas c;
    tovui_color red = tovui_color_from_argb(0xffff0000u);
    tovui_stroke_round(c.cr.get(), {10, 10, 20, 10}, 4, 2, red);
    EXPECT_EQ(c.pixel(20, 10), 0xffff0000u);  // top edge, inside
    EXPECT_EQ(c.pixel(20, 9), 0u);            // just outside
    EXPECT_EQ(c.pixel(20, 15), 0u);           // the middle stays empty
    tovui_fill_round(c.cr.get(), {40, 0, 10, 40}, 100, red);  // radius clamped to 5
    EXPECT_EQ(c.pixel(45, 20), 0xffff0000u);
    EXPECT_EQ(c.pixel(40, 0), 0u);            // rounded corner
    tovui_fill_rect(c.cr.get(), {0, 30, 5, 5}, tovui_color_from_argb(0xff00ff00u));
    EXPECT_EQ(c.pixel(4, 34), 0xff00ff00u);
    EXPECT_EQ(c.pixel(5, 34), 0u);
}

TEST(Draw, TextIsClippedAndNullSafe) {
    Canvas c;
    auto t = tovui::dark_theme();
    tovui_draw_text(c.cr.get(), &t, {0, 0, 60, 20}, nullptr, 0, false, 0, t.colors[TOVUI_TEXT]);
    tovui_draw_text(c.cr.get(), &t, {0, 0, 60, 20}, "", 0, false, 0, t.colors[TOVUI_TEXT]);
    tovui_draw_text(nullptr, &t, {0, 0, 60, 20}, "x", 0, false, 0, t.colors[TOVUI_TEXT]);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(c.pixel(x, y), 0u);
    tovui_draw_text(c.cr.get(), &t, {5, 5, 30, 10}, "WWWWWWWWWWWWWWWWWWWW", 3, true, 1, t.colors[TOVUI_TEXT]);
    int inside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            bool in_rect = x >= 5 && x < 35 && y >= 5 && y < 15;
            if (c.pixel(x, y) != 0u) {
                ASSERT_TRUE(in_rect) << x << "," << y;
                ++inside;
            }
        }
    EXPECT_GT(inside, 0);
    tovui::release_text_resources();
}
