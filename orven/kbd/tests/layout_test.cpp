// The window's layout rules that do not need a window.
#include <cairo/cairo.h>
#include <gtest/gtest.h>

#include "orven/kbd/app/layout.h"

namespace kbd {
namespace {

// Runs each case at text scale 1.0 and 1.5, since the code column's width must follow the scaled
// text.
class CodeColumn : public ::testing::TestWithParam<double> {
protected:
    // The small image surface only gives cairo a context to measure text on; the theme is copied,
    // so changing its text_scale leaves the one tovui_theme returns untouched.
    void SetUp() override {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
        cr_ = cairo_create(surface_);
        theme_ = *tovui_theme(nullptr);
        theme_.text_scale = GetParam();
    }
    void TearDown() override {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    // Measures a code with the same step and weight the column uses, so the comparison matches
    // what is drawn.
    int drawn_width(const char* code) { return tovui_text_width(cr_, &theme_, code, layout::code_step, layout::code_bold); }

    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    tovui_theme_data theme_{};
};

TEST_P(CodeColumn, FitsTheWidestCodeShown) {
    // "WWWWW" is a run of wide glyphs meant to push past the nominal width.
    const std::vector<std::string> codes = {"US", "HANGU", "LATAM", "MOZC", "PATH", "WWWWW"};
    const int width = code_column_px(cr_, &theme_, layout::code_min_w, codes);
    for (const std::string& code : codes) {
        EXPECT_GE(width, drawn_width(code.c_str())) << code << " would be cut";
    }
}

TEST_P(CodeColumn, NarrowCodesKeepTheNominalWidth) {
    // An empty list also keeps the nominal width rather than collapsing to zero.
    EXPECT_EQ(code_column_px(cr_, &theme_, layout::code_min_w, {"US", "DE"}), layout::code_min_w);
    EXPECT_EQ(code_column_px(cr_, &theme_, layout::code_min_w, {}), layout::code_min_w);
}

INSTANTIATE_TEST_SUITE_P(TextScales, CodeColumn, ::testing::Values(1.0, 1.5));

}  // namespace
}  // namespace kbd
