// The drawing rules that decide what a user can read: texts kept whole,
// messages in view, inks that reach their contrast in both palettes.
#include <cairo.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "orven/tobra/app/draw_common.h"
#include "orven/tobra/app/form_layout.h"
#include "orven/tobra/tests/app_fixture.h"
#include "tovui/draw/text.h"
#include "tovui/draw/text_log.h"
#include "tovui/theme/theme.h"

namespace {

// Pango and fontconfig keep their caches for the process; the toolkit
// frees them once drawing is over, so the leak checker sees only ours.
class ReleaseFonts : public ::testing::Environment {
    // A global environment's TearDown runs once, after every test has finished drawing.
    void TearDown() override { tovui::release_text_resources(); }
};
// The namespace-scope initialiser registers the environment before the tests run; googletest owns
// and deletes it.
const auto* const release_fonts = ::testing::AddGlobalTestEnvironment(new ReleaseFonts);

// Owns an ARGB32 image surface and a cairo context on it; the context is destroyed before the
// surface it draws to.
struct Canvas {
    Canvas(int w, int h)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface)), w(w), h(h) {}
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
    int w, h;
};

// Copies the chosen built-in palette and sets its text scale, so tests can try both palettes at
// scale 1.0 and 1.5.
tovui_theme_data palette(bool light, double text_scale) {
    tovui_theme_data theme = light ? tovui::light_theme() : tovui::dark_theme();
    theme.text_scale = text_scale;
    return theme;
}

// For every size, scale and setup flag, the height the auth layout gives the description must be
// at least that text's wrapped height at card width minus both pads. The sizes go down to 320x300.
TEST(Draw, SetupWarningIsNeverCut) {
    struct Size {
        int w, h;
    };
    for (Size size : {Size{680, 520}, Size{680, 419}, Size{680, 360}, Size{420, 400}, Size{320, 300}})
        for (double scale : {1.0, 1.5})
            for (bool setup : {true, false}) {
                Canvas canvas(size.w, size.h);
                tovui_theme_data theme = palette(false, scale);
                tovui_frame f{nullptr, canvas.cr, &theme, size.w, size.h};
                tobra::auth_layout l = tobra::layout_auth(f, setup);
                int need = tobra::wrapped_height(f, l.card.w - 2 * l.pad, tobra::auth_description(setup), -1);
                EXPECT_GE(l.description, need) << size.w << "x" << size.h << " scale " << scale << " setup " << setup;
            }
}

// The title holds two 120-character words. At width 320, at every height and scale, the card's
// bottom edge must stay inside the window.
TEST(Draw, LongAccountNameLeavesDeleteButtonsInTheWindow) {
    std::string title = "Delete '" + std::string(120, 'N') + " " + std::string(120, 'a') + "'?";
    const char* body = "This 2FA secret will be permanently removed from your encrypted vault.";
    for (double scale : {1.0, 1.5})
        for (int h : {300, 420, 520}) {
            Canvas canvas(320, h);
            tovui_theme_data theme = palette(false, scale);
            tovui_frame f{nullptr, canvas.cr, &theme, 320, h};
            tobra::delete_layout l = tobra::layout_delete(f, title.c_str(), body);
            EXPECT_LE(l.card.y + l.card.h, h) << "scale " << scale << " height " << h;
        }
}

// The count uses "key" only for 1. With last_activity set to 1000 and the time at 1061, 61 seconds
// have passed, so 3:00 becomes 1:59.
TEST(Draw, HeaderCountsKeysInPluralForms) {
    auto st = std::make_unique<tobra_state>();
    const char* want[] = {"0 keys · 3:00", "1 key · 3:00", "2 keys · 3:00"};
    for (int n = 0; n < 3; ++n) {
        st->vault.count = n;
        EXPECT_EQ(tobra::header_subtitle(st.get(), 1000), want[n]);
    }
    st->last_activity = 1000;
    EXPECT_EQ(tobra::header_subtitle(st.get(), 1000 + 61), "2 keys · 1:59");
}

// For a TOTP row, 6 as the third argument gives the calm ink and 5 the red one, while a HOTP row
// given 1 keeps the calm ink. Both inks must reach 4.5:1 against the display colour in both
// palettes.
TEST(Draw, SelectedRowCodeTurnsRedWithTheOthers) {
    tobra_entry totp{};
    totp.type = 0;
    tobra_entry hotp{};
    hotp.type = 1;
    for (bool light : {false, true}) {
        tovui_theme_data theme = palette(light, 1.0);
        tovui_frame f{nullptr, nullptr, &theme, 680, 520};
        for (bool selected : {false, true}) {
            tobra::row_code_look calm = tobra::row_code_look_for(f, totp, 6, selected);
            tobra::row_code_look red = tobra::row_code_look_for(f, totp, 5, selected);
            tobra::row_code_look counter = tobra::row_code_look_for(f, hotp, 1, selected);
            EXPECT_NE(calm.ink.argb, red.ink.argb) << "light " << light << " selected " << selected;
            EXPECT_EQ(counter.ink.argb, calm.ink.argb);
            // Red is red: the ink keeps more red than green and blue.
            EXPECT_GT(red.ink.r, red.ink.g + 0.2);
            EXPECT_GT(red.ink.r, red.ink.b + 0.2);
            // The selected row draws its code on the display colour, where
            // the ink reads; the others are display-filled already.
            tovui_color under = theme.colors[TOVUI_DISPLAY];
            EXPECT_EQ(red.on_display_chip, selected);
            EXPECT_GE(tovui_contrast_ratio(red.ink, under), 4.5);
            EXPECT_GE(tovui_contrast_ratio(calm.ink, under), 4.5);
        }
        // The red ink is the same whether or not the row is selected; only on_display_chip
        // changes.
        EXPECT_EQ(tobra::row_code_look_for(f, totp, 5, true).ink.argb, tobra::row_code_look_for(f, totp, 5, false).ink.argb);
    }
}

// tovui_readable_ink keeps an ink that already reaches the ratio and otherwise moves it only as
// far as needed. Amber on the light background ends between 4.5 and 5.0 and still has more red
// than blue. White on black is 21:1, the top of the scale.
TEST(Draw, ReadableInkReachesItsRatioFromEitherSide) {
    tovui_color white = tovui_color_from_argb(0xffffffff), black = tovui_color_from_argb(0xff000000);
    tovui_color mid_blue = tovui_color_from_argb(0xff5d8cff), amber = tovui_color_from_argb(0xffc77d00);
    tovui_color light_bg = tovui_color_from_argb(0xffe4ece6);
    EXPECT_NEAR(tovui_contrast_ratio(white, black), 21.0, 1e-9);
    EXPECT_EQ(tovui_readable_ink(black, white, 4.5).argb, black.argb);  // already readable: kept
    // White on a mid blue cannot reach 4.5:1: the ink turns dark instead.
    tovui_color on_blue = tovui_readable_ink(white, mid_blue, 4.5);
    EXPECT_GE(tovui_contrast_ratio(on_blue, mid_blue), 4.5);
    tovui_color dark_amber = tovui_readable_ink(amber, light_bg, 4.5);
    EXPECT_GE(tovui_contrast_ratio(dark_amber, light_bg), 4.5);
    EXPECT_LT(tovui_contrast_ratio(dark_amber, light_bg), 5.0);  // no further than needed
    EXPECT_GT(dark_amber.r, dark_amber.b);                 // still amber
}

// One text of the toolkit's text log: ink and fill as drawn, size, cut.
struct logged_text {
    // ink and bg are "#rrggbb" strings as logged; cut is the log's cut field, "-" for a text shown
    // whole in the delete-card test.
    std::string ink, bg, cut, text;
    int px;
    bool bold;
};

// Draws one view of the state in a palette and text scale, and returns the
// texts the toolkit's text log saw.
std::vector<logged_text> texts_of_view(tobra_state* st, void (*view)(tobra_state*, const tovui_frame&), bool light,
                                       double scale) {
    // The log path is set before the frame begins and reset to "" after it ends, so later drawing
    // in the process writes no log. The canvas is first filled with the palette's background.
    testing_support::TempDir tmp("tobra-text-log");
    const std::string path = tmp.file("text.log");
    Canvas canvas(680, 520);
    tovui_theme_data theme = palette(light, scale);
    tovui_frame f{nullptr, canvas.cr, &theme, canvas.w, canvas.h};
    tovui::set_text_log_path(path.c_str());
    tovui::text_log_begin_frame(canvas.w, canvas.h);
    tovui_fill_rect(canvas.cr, tovui_rect{0, 0, canvas.w, canvas.h}, theme.colors[TOVUI_BG]);
    view(st, f);
    tovui::text_log_end_frame();
    tovui::set_text_log_path("");
    std::vector<logged_text> out;
    std::istringstream lines(testing_support::TempDir::read(path));
    // Log lines are split on tabs, and only lines with exactly 9 fields starting with "text" are
    // kept. Ink is field 2, fill 3, size 4, bold 5 ("1" means bold), cut 6, and text 8.
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> field;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) field.push_back(cell);
        if (field.size() == 9 && field[0] == "text")
            out.push_back({field[2], field[3], field[6], field[8], std::stoi(field[4]), field[5] == "1"});
    }
    return out;
}

double ratio_of(const std::string& a, const std::string& b) {
    // Drops the '#', reads the rest as hex and adds full alpha before the ratio is taken.
    auto c = [](const std::string& hex) { return tovui_color_from_argb(0xff000000u | std::stoul(hex.substr(1), nullptr, 16)); };
    return tovui_contrast_ratio(c(a), c(b));
}

std::string hex_of(tovui_color c) {
    // 8 bytes hold '#', six hex digits and the NUL; alpha is masked off so the result can be
    // compared with logged fills.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06x", c.argb & 0xffffffu);
    return buf;
}

class ViewDraw : public AppState {};

// The selected row's title and account share one ink, whatever their
// sizes, and every text of the list reaches its ratio as drawn.
TEST_F(ViewDraw, SelectedRowTextsShareOneReadableInk) {
    // The selected row is "Counter", the HOTP entry. The ink set must have exactly one member, so
    // a view with no text on the selection fill fails too.
    create();
    add_account("ACME Co", "JBFHX9CSUMMI2IFV");
    add_account("Counter", "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", 1);
    st->selection = 1;
    for (bool light : {false, true})
        for (double scale : {1.0, 1.5}) {
            const std::string selection = hex_of(palette(light, scale).colors[TOVUI_COLOR21]);
            std::set<std::string> inks;
            for (const logged_text& t : texts_of_view(st.get(), tobra::draw_accounts_view, light, scale)) {
                EXPECT_GE(ratio_of(t.ink, t.bg), tovui_min_contrast(t.px, t.bold))
                    << t.text << " " << t.ink << " on " << t.bg << " light " << light << " scale " << scale;
                if (t.bg == selection) inks.insert(t.ink);
            }
            EXPECT_EQ(inks.size(), 1u) << "light " << light << " scale " << scale;
        }
}

// A long account name widens the delete card where the window has room.
TEST_F(ViewDraw, DeleteCardShowsALongNameWhole) {
    // Every text of the delete view must be logged as not cut, in both palettes and at both
    // scales.
    create();
    add_account("ACME Co: alice@example.org", "JBFHX9CSUMMI2IFV");
    st->delete_index = 0;
    for (bool light : {false, true})
        for (double scale : {1.0, 1.5})
            for (const logged_text& t : texts_of_view(st.get(), tobra::draw_delete_view, light, scale))
                EXPECT_EQ(t.cut, "-") << t.text << " scale " << scale;
}

class FormDraw : public AppState {};

TEST_F(FormDraw, FailedSaveShowsItsMessageInsideTheForm) {
    // Setup with a typed key unlocks the vault. Then, for HOTP and then TOTP, a submit with
    // counter "x" and period "5" fails and stays in the form.
    type_key("master key");
    tobra_submit_setup(st.get());
    ASSERT_TRUE(st->vault.unlocked) << st->status;
    for (int type : {1, 0}) {
        Canvas canvas(680, 520);
        tobra_open_form(st.get(), -1);
        on_draw(nullptr, canvas.cr, canvas.w, canvas.h, st.get());
        orven_tobra_copy_str(st->form_secret, sizeof st->form_secret, "JBFHX9CSUMMI2IFV");
        st->form_type = type;
        orven_tobra_copy_str(st->form_counter, sizeof st->form_counter, "x");
        orven_tobra_copy_str(st->form_period, sizeof st->form_period, "5");
        st->form_focus = 1;
        tobra_submit_form(st.get());
        ASSERT_EQ(st->view, tobra_view::VIEW_FORM);
        ASSERT_STRNE(st->form_status, "");
        on_draw(nullptr, canvas.cr, canvas.w, canvas.h, st.get());
        tobra::form_layout l = tobra::layout_form(nullptr);
        // The status line's position on screen is the form's top, minus its scroll, plus the
        // layout's status offset. Its top and bottom must both lie inside form_rect.
        int top = st->form_rect.y - st->form_scroll + l.status_top;
        EXPECT_GE(top, st->form_rect.y) << "type " << type;
        EXPECT_LE(top + l.status_h, st->form_rect.y + st->form_rect.h) << "type " << type;
    }
}

}  // namespace
