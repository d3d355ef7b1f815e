// Drawing on an image surface: no display needed.
#include "testing/fixtures.h"
#include "tovui/draw/text.h"
#include "tovui/draw/text_log.h"
#include "tovui/frame.h"
#include "tovui/theme/theme.h"
#include "tovui/tovui.h"

#include <cairo/cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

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
    EXPECT_EQ(tovui::text_px(&t, -5), 10);  // never below the least readable size
    t.base_font_px = 18;
    t.text_scale = 1.5;
    EXPECT_EQ(tovui::text_px(&t, -1), 15);
    tovui::set_text_base_scale(2.0);
    t = tovui::dark_theme();
    EXPECT_EQ(tovui::text_px(&t, 0), 28);
    tovui::set_text_base_scale(1.0);
}

TEST(Draw, EverySizeStepGrowsWithTheTextScaleAndStaysReadable) {
    tovui::set_text_base_scale(1.0);
    auto t = tovui::dark_theme();
    for (int step = -5; step <= 3; ++step) {
        t.text_scale = 1.0;
        const int one = tovui::text_px(&t, step);
        t.text_scale = 1.5;
        const int more = tovui::text_px(&t, step);
        EXPECT_GE(one, 10) << step;
        EXPECT_GT(more, one) << step;
    }
}

// What contrast is measured on is what the surface holds: an opaque colour
// lands as its argb says, also where cairo's own conversion of the doubles
// would land a step above it.
TEST(Draw, ColoursLandOnTheSurfaceAsTheirArgbSays) {
    Canvas c;
    for (double v : {189.3 / 255, 100.7 / 255, 0.745, 0.5}) {
        const tovui_color col = tovui_color_rgba(v, v * 0.6, 1 - v, 1);
        tovui_fill_rect(c.cr.get(), {0, 0, 4, 4}, col);
        EXPECT_EQ(c.pixel(1, 1), col.argb) << v;
    }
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

TEST(Contrast, RatiosOfKnownPairs) {
    auto c = [](uint32_t rgb) { return tovui_color_from_argb(0xff000000u | rgb); };
    struct Case {
        uint32_t a, b;
        double ratio;
    } cases[] = {
        {0x000000, 0xffffff, 21.0}, {0xffffff, 0x000000, 21.0}, {0x777777, 0x777777, 1.0},
        {0x777777, 0xffffff, 4.48}, {0x767676, 0xffffff, 4.54}, {0xff0000, 0xffffff, 4.0},
    };
    for (const auto& k : cases) EXPECT_NEAR(tovui_contrast_ratio(c(k.a), c(k.b)), k.ratio, 0.01) << std::hex << k.a;
    EXPECT_EQ(tovui_min_contrast(14, false), 4.5);
    EXPECT_EQ(tovui_min_contrast(18, true), 4.5);
    EXPECT_EQ(tovui_min_contrast(19, true), 3.0);
    EXPECT_EQ(tovui_min_contrast(23, false), 4.5);
    EXPECT_EQ(tovui_min_contrast(24, false), 3.0);
}

TEST(Contrast, ReadableInkKeepsAGoodInkAndMendsAPoorOne) {
    auto c = [](uint32_t rgb) { return tovui_color_from_argb(0xff000000u | rgb); };
    struct Case {
        uint32_t ink, fill;
        double min;
    } cases[] = {
        {0xf5a623, 0x2f6fd6, 4.5},  // amber on the blue cursor row
        {0xf5a623, 0xf4f5f7, 4.5},  // amber on a light surface
        {0x9aa0a6, 0xffffff, 4.5},  // muted grey on white
        {0x777777, 0x777777, 4.5},  // ink equal to its fill
        {0x7a7a7a, 0x767676, 3.0},  // mid grey: either way may do
        {0xe8eaed, 0x1e1f24, 4.5},  // already readable: kept
        // Pairs that fell just short on screen.
        {0xc77d00, 0xe4ece6, 3.0},  // amber number on the light display
        {0xc77d00, 0xfafbfc, 4.5},  // amber small text on light rows
        {0xc77d00, 0xf2f4f6, 4.5},
        {0xe05252, 0x1a2320, 4.5},  // a code in its last seconds, dark
        {0xc83232, 0xe4ece6, 4.5},  // and light
        {0x1c9e5c, 0xf2f4f6, 4.5},  // green marks on light rows
        {0x0a78c2, 0xf4f5f7, 4.5},  // blue notes on the light background
    };
    for (const auto& k : cases) {
        tovui_color ink = c(k.ink), fill = c(k.fill);
        tovui_color got = tovui_readable_ink(ink, fill, k.min);
        EXPECT_GE(tovui_contrast_ratio(got, fill), k.min) << std::hex << k.ink << " on " << k.fill;
        if (tovui_contrast_ratio(ink, fill) >= k.min) {
            EXPECT_EQ(got.argb, ink.argb);
        } else {
            // A mend clears the bound by a margin, on whole bytes, so what is drawn keeps it.
            EXPECT_GE(tovui_contrast_ratio(got, fill), k.min + 0.1) << std::hex << k.ink << " on " << k.fill;
            EXPECT_EQ(got.r * 255, std::round(got.r * 255)) << std::hex << k.ink;
            EXPECT_EQ(got.g * 255, std::round(got.g * 255)) << std::hex << k.ink;
            EXPECT_EQ(got.b * 255, std::round(got.b * 255)) << std::hex << k.ink;
        }
    }
    // The mend keeps the hue's side: amber on blue gets lighter, grey on white darker.
    tovui_color amber = tovui_readable_ink(c(0xf5a623), c(0x2f6fd6), 4.5);
    EXPECT_GT(amber.r + amber.g + amber.b, c(0xf5a623).r + c(0xf5a623).g + c(0xf5a623).b);
    EXPECT_GT(amber.r, amber.b);
    tovui_color grey = tovui_readable_ink(c(0x9aa0a6), c(0xffffff), 4.5);
    EXPECT_LT(grey.g, c(0x9aa0a6).g);
    EXPECT_DOUBLE_EQ(tovui_readable_ink(tovui_color_rgba(1, 1, 1, 0.5), c(0xffffff), 4.5).a, 0.5);  // alpha kept
}

// Texts on a selected row or a primary button share one ink, whatever their
// size: readable for the smallest of them.
TEST(Contrast, OneInkForEveryTextOnAMarkingFill) {
    for (auto make : {tovui::dark_theme, tovui::light_theme}) {
        for (double scale : {1.0, 1.5}) {
            auto t = make();
            t.text_scale = scale;
            tovui_frame f{nullptr, nullptr, &t, 60, 40};
            for (int slot : {TOVUI_ACCENT, TOVUI_COLOR21, TOVUI_FOCUS, TOVUI_DANGER}) {
                const tovui_color fill = t.colors[slot], ink = f.fill_ink(fill);
                EXPECT_GE(tovui_contrast_ratio(ink, fill), 4.5) << slot << " at " << scale;
            }
        }
    }
}

TEST(Contrast, TextLogRecordsInkBackgroundAndCuts) {
    testing_support::TempDir tmp("tovui-text-log");
    const std::string path = tmp.file("text.log");
    tovui::set_text_log_path(path.c_str());
    Canvas c;
    auto t = tovui::dark_theme();
    tovui_fill_rect(c.cr.get(), {0, 0, 60, 40}, tovui_color_from_argb(0xff2f6fd6u));
    tovui::text_log_begin_frame(60, 40);
    tovui_draw_text(c.cr.get(), &t, {2, 2, 56, 18}, "Ok", -1, false, 0, tovui_color_from_argb(0xfff5a623u));
    tovui_draw_text(c.cr.get(), &t, {2, 20, 20, 18}, "Far too long", -1, true, 0, tovui_color_from_argb(0xffffffffu));
    tovui::text_log_hit({2, 20, 20, 18}, 9, 3);
    tovui::text_log_end_frame();
    tovui::set_text_log_path("");
    const std::string log = testing_support::TempDir::read(path);
    EXPECT_NE(log.find("frame\t60\t40\n"), std::string::npos) << log;
    EXPECT_NE(log.find("text\t2.37\t#f5a623\t#2f6fd6\t12\t0\t-\t"), std::string::npos) << log;
    EXPECT_NE(log.find("\t#ffffff\t#2f6fd6\t12\t1\tellipsized\t"), std::string::npos) << log;
    EXPECT_NE(log.find("\tOk\n"), std::string::npos) << log;
    EXPECT_NE(log.find("hit\t9\t3\t2,20,20,18\n"), std::string::npos) << log;
    EXPECT_NE(log.find("end\n"), std::string::npos) << log;
}

// The width a widget asks for holds its texts and the room it keeps around them.
TEST(Draw, WidgetWidthsHoldTheirTexts) {
    Canvas c;
    const tovui_theme_data* t = tovui_theme(nullptr);
    cairo_t* cr = c.cr.get();
    const char* label = "Apply & Save";
    const int text_w = tovui_text_width(cr, t, label, -1, true);
    EXPECT_GT(tovui_button_width(nullptr, cr, label, true), text_w);
    EXPECT_GT(tovui_button_width(nullptr, cr, label, true), tovui_button_width(nullptr, cr, label, false));
    EXPECT_GT(tovui_input_width(nullptr, cr, label, true), tovui_input_width(nullptr, cr, label, false));
    EXPECT_GT(tovui_input_width(nullptr, cr, label, false), tovui_text_width(cr, t, label, -1, false));
    const int alone = tovui_header_width(nullptr, cr, "Title", nullptr);
    EXPECT_GT(alone, tovui_text_width(cr, t, "Title", 1, true));
    // A long subtitle takes at most half the header: it sets the width.
    const int with_long = tovui_header_width(nullptr, cr, "Title", "A subtitle much longer than the title");
    EXPECT_GE(with_long, 2 * tovui_text_width(cr, t, "A subtitle much longer than the title", -1, false));
}

TEST(Contrast, FrameDrawsReadableInk) {
    Canvas c;
    auto t = tovui::light_theme();
    tovui_frame f{nullptr, c.cr.get(), &t, 60, 40};
    tovui_color fill = tovui_color_from_argb(0xfff4f5f7u);
    tovui_color ink = f.ink_on(tovui_color_from_argb(0xfff5a623u), fill, -1, false);
    EXPECT_GE(tovui_contrast_ratio(ink, fill), 4.5);
    EXPECT_EQ(f.color(TOVUI_TEXT).argb, t.colors[TOVUI_TEXT].argb);
}
