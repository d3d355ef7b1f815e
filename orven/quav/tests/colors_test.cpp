// Label inks of the window against both built-in palettes.
#include <gtest/gtest.h>

#include "orven/quav/app/colors.h"
#include "tovui/theme/theme.h"

using namespace quav;

namespace {

// Pairs a name that appears in failure output with the factory that builds that palette.
struct palette_case {
    const char* name;
    tovui_theme_data (*make)();
};

const palette_case kPalettes[] = {{"dark", tovui::dark_theme}, {"light", tovui::light_theme}};

// Every surface the window draws labels on.
const int kFillSlots[] = {TOVUI_TOOLBAR, TOVUI_SURFACE, TOVUI_PANEL, TOVUI_PANE, TOVUI_ROW_ALT, TOVUI_DISPLAY,
                          TOVUI_BUTTON, TOVUI_ACCENT, TOVUI_FOCUS, TOVUI_COLOR20, TOVUI_DANGER};

// Adds to the plain slots the blended fills: accent-hovered pane, row and button; a number-key
// base made 45% of the way from button to panel; and, on both the button and that base, the focus,
// COLOR20 and accent tints at the listed mix ratios.
std::vector<tovui_color> fills_of(const tovui_theme_data& t) {
    const tovui_color* c = t.colors;
    std::vector<tovui_color> fills;
    for (int slot : kFillSlots) fills.push_back(c[slot]);
    // Hovered rows and buttons, number keys, shifted and shift keys, pressed keys.
    for (int slot : {TOVUI_PANE, TOVUI_ROW_ALT, TOVUI_BUTTON})
        fills.push_back(blend_color(c[slot], c[TOVUI_ACCENT], 0.25));
    const tovui_color number_key = blend_color(c[TOVUI_BUTTON], c[TOVUI_PANEL], 0.45);
    for (tovui_color base : {c[TOVUI_BUTTON], number_key}) {
        for (int tint : {TOVUI_FOCUS, TOVUI_COLOR20}) {
            fills.push_back(blend_color(base, c[tint], 0.16));
            fills.push_back(blend_color(base, c[tint], 0.25));
        }
        fills.push_back(blend_color(base, c[TOVUI_ACCENT], 0.2));
        fills.push_back(blend_color(base, c[TOVUI_ACCENT], 0.65));
    }
    fills.push_back(number_key);
    return fills;
}

// contrast_ink must reach at least 4.5:1 on every fill of both palettes; the fill's ARGB, printed
// in hex, identifies the failing case.
TEST(QuavColors, LabelInkReadsOnEverySurfaceOfBothPalettes) {
    for (const palette_case& p : kPalettes) {
        const tovui_theme_data t = p.make();
        for (const tovui_color& fill : fills_of(t))
            EXPECT_GE(tovui_contrast_ratio(contrast_ink(&t, fill), fill), 4.5)
                << p.name << " " << std::hex << fill.argb;
    }
}

// In the dark palette, the ink chosen for a button is exactly the palette's on-accent colour
// rather than a substitute.
TEST(QuavColors, LabelInkKeepsTheThemesChoiceWhereItReads) {
    const tovui_theme_data t = tovui::dark_theme();
    EXPECT_EQ(contrast_ink(&t, t.colors[TOVUI_BUTTON]).argb, t.colors[TOVUI_ON_ACCENT].argb);
}

// The pairs the window drew too faint before its texts went through the
// readable ink: the palette's own pair falls short, the ink drawn does not.
TEST(QuavColors, PairsThatFellShortNowRead) {
    struct pair_case {
        const char* what;
        int palette, text, fill;
    } const cases[] = {
        {"PC marker on the cursor row", 0, TOVUI_FOCUS, TOVUI_ACCENT},
        {"PC marker on the cursor row", 1, TOVUI_FOCUS, TOVUI_ACCENT},
        {"texts of the cursor row", 0, TOVUI_ON_ACCENT, TOVUI_ACCENT},
        {"number being typed", 1, TOVUI_FOCUS, TOVUI_DISPLAY},
        {"f-shift key labels", 1, TOVUI_FOCUS, TOVUI_BUTTON},
        {"amber headings on panes", 1, TOVUI_FOCUS, TOVUI_PANE},
    };
    // Palette index 0 is dark and 1 is light. Checking that the palette's own pair falls short
    // keeps each case meaningful; tovui_readable_ink must then bring it to 4.5.
    for (const pair_case& c : cases) {
        const tovui_theme_data t = kPalettes[c.palette].make();
        const tovui_color want = t.colors[c.text], fill = t.colors[c.fill];
        EXPECT_LT(tovui_contrast_ratio(want, fill), 4.5) << c.what << " (the palette's own pair)";
        EXPECT_GE(tovui_contrast_ratio(tovui_readable_ink(want, fill, 4.5), fill), 4.5) << c.what;
    }
}

}  // namespace
