// Text inks of the window against both built-in palettes.
#include <gtest/gtest.h>

#include "orven/quav/app/colors.h"
#include "tovui/theme/theme.h"

using namespace quav;

namespace {

struct palette_case {
    const char* name;
    tovui_theme_data (*make)();
};

const palette_case kPalettes[] = {{"dark", tovui::dark_theme}, {"light", tovui::light_theme}};

// Colours the window draws text in, and every surface it draws text on.
const int kTextSlots[] = {TOVUI_TEXT_LABEL, TOVUI_TEXT, TOVUI_TEXT_MUTED, TOVUI_ON_ACCENT, TOVUI_FOCUS,
                          TOVUI_COLOR20, TOVUI_COLOR24, TOVUI_COLOR25, TOVUI_DANGER};
const int kFillSlots[] = {TOVUI_TOOLBAR, TOVUI_SURFACE, TOVUI_PANEL, TOVUI_PANE, TOVUI_ROW_ALT, TOVUI_DISPLAY,
                          TOVUI_BUTTON, TOVUI_ACCENT, TOVUI_FOCUS, TOVUI_COLOR20, TOVUI_DANGER};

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

TEST(QuavColors, EveryTextInkReadsOnEverySurfaceOfBothPalettes) {
    for (const palette_case& p : kPalettes) {
        const tovui_theme_data t = p.make();
        for (const tovui_color& fill : fills_of(t)) {
            for (int slot : kTextSlots) {
                const tovui_color ink = readable_ink(t.colors[slot], fill);
                EXPECT_GE(contrast_ratio(ink, fill), kMinTextContrast)
                    << p.name << " slot " << slot << " on " << std::hex << fill.argb;
            }
            EXPECT_GE(contrast_ratio(contrast_ink(&t, fill), fill), kMinTextContrast)
                << p.name << std::hex << fill.argb;
        }
    }
}

TEST(QuavColors, ReadableInkKeepsAColourThatAlreadyReads) {
    const tovui_theme_data t = tovui::dark_theme();
    const tovui_color ink = readable_ink(t.colors[TOVUI_TEXT], t.colors[TOVUI_PANE]);
    EXPECT_EQ(ink.argb, t.colors[TOVUI_TEXT].argb);
}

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
    for (const pair_case& c : cases) {
        const tovui_theme_data t = kPalettes[c.palette].make();
        const tovui_color want = t.colors[c.text], fill = t.colors[c.fill];
        EXPECT_LT(contrast_ratio(want, fill), kMinTextContrast) << c.what << " (the palette's own pair)";
        EXPECT_GE(contrast_ratio(readable_ink(want, fill), fill), kMinTextContrast) << c.what;
    }
}

TEST(QuavColors, ContrastRatioSpansOneToTwentyOne) {
    const tovui_color black{0, 0, 0, 1, 0xff000000u}, white{1, 1, 1, 1, 0xffffffffu};
    EXPECT_DOUBLE_EQ(contrast_ratio(black, white), 21.0);
    EXPECT_DOUBLE_EQ(contrast_ratio(white, white), 1.0);
}

}  // namespace
