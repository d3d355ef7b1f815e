// The window layout, toolbar, tabs, LCD and keypad.
#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "orven/quav/app/draw_common.h"
#include "orven/quav/app/layout.h"
#include "orven/quav/core/op_table.h"

namespace quav {

using namespace layout;

namespace {

// Indexed by the angle mode clamped to 0..2.
constexpr const char* kAngleLabels[] = {"DEG", "RAD", "GRD"};

// Lays the toolbar out from right to left. Each place() call takes a width from the current right
// edge and moves that edge left by the width plus one inset. The R/S, display-format and angle
// buttons always appear, and Paste and Copy only from a minimum width.
void draw_toolbar(const tovui_frame& f, quav_app* app, int width, int height_logical, int tb) {
    const quav_state& m = app->model;
    tovui_fill_rect(f.cr, tovui_rect{0, 0, width, tb}, f.color(TOVUI_TOOLBAR));
    tovui_fill_rect(f.cr, tovui_rect{0, tb - 1, width, 1}, f.color(TOVUI_DIVIDER));
    const bool small = layout::small_toolbar(height_logical);
    const int y = f.px(kToolbarInset), h = tb - f.px(2 * kToolbarInset);
    int right = width - f.px(kToolbarRightInset);
    auto place = [&](int nominal_w) {
        int w = f.px(nominal_w);
        tovui_rect r{right - w, y, w, h};
        right = r.x - f.px(kToolbarInset);
        return r;
    };
    // While running, this button reads Stop in the danger style. It shows as selected only when a
    // program has steps and is not running.
    draw_pill_btn(f, app, place(small ? kRunButtonWidthSmall : kRunButtonWidth), m.running ? tovui_tr("Stop") : "R/S",
                  quav_hit_kind::HIT_RUN_STOP, 0, m.step_count >= 1 && !m.running, false, m.running);
    char disp[16];
    // NORM shows alone; the other modes add the digit count, as in "FIX 4".
    if (m.disp_mode == quav_disp_mode::QUAV_NORM) std::snprintf(disp, sizeof disp, "NORM");
    else
        std::snprintf(disp, sizeof disp, "%s %d",
                      m.disp_mode == quav_disp_mode::QUAV_FIX   ? "FIX"
                      : m.disp_mode == quav_disp_mode::QUAV_SCI ? "SCI"
                                                                : "ENG",
                      m.digits);
    draw_pill_btn(f, app, place(small ? kDispButtonWidthSmall : kDispButtonWidth), disp, quav_hit_kind::HIT_DISP_FORMAT,
                  0, app->modal == quav_modal_kind::MODAL_DISP, false, false);
    draw_pill_btn(f, app, place(small ? kAngleButtonWidthSmall : kAngleButtonWidth),
                  kAngleLabels[std::clamp(static_cast<int>(m.angle_mode), 0, 2)], quav_hit_kind::HIT_ANGLE_MODE, 0,
                  false, false, false);
    int leftmost = right + f.px(kToolbarInset);
    if (width >= kClipButtonsFromWidth) {
        draw_pill_btn(f, app, place(kClipButtonWidth), tovui_tr("Paste"), quav_hit_kind::HIT_PASTE_X, 0, false, false,
                      false);
        draw_pill_btn(f, app, place(kClipButtonWidth), tovui_tr("Copy"), quav_hit_kind::HIT_COPY_X, 0, false, false,
                      false);
        leftmost = right + f.px(kToolbarInset);
    }
    // The title fills what is left of the leftmost button, less an inset on each side. It is
    // skipped when that width does not exceed kTitleMinWidth.
    const char* title = m.running ? tovui_tr("QUAV Running")
                        : width >= kLongTitleFromWidth ? tovui_tr("ORVEN QUAV Calculator")
                                       : "QUAV";
    int tw = leftmost - 2 * kTitleInset;
    if (tw > kTitleMinWidth)
        f.text(tovui_rect{kTitleInset, 0, tw, tb}, title, small ? 0 : 1, true, 0,
                  f.color(m.running ? TOVUI_COLOR24 : TOVUI_TEXT), f.color(TOVUI_TOOLBAR));
}

void draw_tabs(const tovui_frame& f, quav_app* app, int x0, int y, int aw, const char* const* names,
               int current) {
    // The four tabs get equal widths and the last takes the remainder. The labels are translated
    // first so that row_label_step gives one step for all four.
    const int th = f.row(kTabRow), gap = f.px(kTabGap);
    const int w = (aw - 3 * gap) / 4;
    const char* labels[4];
    for (int i = 0; i < 4; ++i) labels[i] = tovui_tr(names[i]);
    const int step = row_label_step(f, labels, 4, w);
    for (int i = 0; i < 4; ++i) {
        int x = x0 + i * (w + gap);
        int wi = i == 3 ? aw - 3 * (w + gap) : w;
        draw_pill_btn(f, app, tovui_rect{x, y, wi, th}, labels[i], quav_hit_kind::HIT_TAB, i, i == current, false, false, step);
    }
}

void format_lcd_value(const quav_state& m, char* buf, size_t size, double v) {
    format_value(m, m.disp_mode, m.digits, buf, size, v);
}

}  // namespace

// The layout is recomputed from the logical size on every frame. list_rects are cleared first, so
// no rect of a pane left undrawn this frame stays behind.
void on_draw(tovui_window* win, cairo_t* cr, int width, int height, void* ctx) {
    quav_app* app = static_cast<quav_app*>(ctx);
    const tovui_frame f = tovui_frame::of(win, cr, width, height);
    const int W = layout::logical(f.win, width), H = layout::logical(f.win, height);
    app->wide = layout::is_wide(W, H);
    for (tovui_rect& r : app->list_rects) r = tovui_rect{0, 0, 0, 0};

    const int tb = f.px(layout::small_toolbar(H) ? kToolbarHeightSmall : kToolbarHeight);
    draw_toolbar(f, app, width, H, tb);

    const int K = f.px(kMargin);
    const int top = tb + f.px(kBodyTop);
    // The body height is never less than its minimum, even when the window is shorter.
    const int J = std::max(f.px(kBodyMinHeight), height - f.px(kBodyTop) - tb - K);
    const int tab_h = f.row(kTabRow), below_tabs = f.px(kBelowTabs);
    if (app->wide) {
        // The left column is a percentage of the width, raised to its minimum and then lowered to
        // leave the pane its minimum, so the pane's limit wins when the two clash. With a
        // percentage of 40 and a width of 1000, the column starts at 400 before these clamps.
        int L = width * kLeftColumnPercent / 100;
        L = std::max(L, f.px(kLeftColumnMin));
        L = std::min(L, width - f.px(kPaneMinWidth));
        draw_lcd_and_keypad(f, app, tovui_rect{K, top, L - K, J});
        tovui_fill_rect(f.cr, tovui_rect{L + K / 2, tb + f.px(kBodyTop / 2), 1, height - tb - f.px(kBodyTop)},
                        f.color(TOVUI_DIVIDER));
        const int x0 = K + L + K / 2;
        const int aw = width - L - K / 2 - 2 * K;
        static const char* const kTabs[] = {"Prgm", "Mem", "Files", "Funcs"};
        draw_tabs(f, app, x0, top, aw, kTabs, app->wide_tab);
        tovui_rect pane{x0, top + tab_h + below_tabs, aw, J - tab_h - below_tabs};
        switch (app->wide_tab) {
            case 0: draw_prgm_pane(f, app, pane); break;
            case 1: draw_mem_pane(f, app, pane); break;
            case 2: draw_files_pane(f, app, pane); break;
            default: draw_funcs_browser(f, app, pane, false); break;
        }
    } else {
        static const char* const kTabs[] = {"Calc", "Prgm", "Mem", "Files"};
        draw_tabs(f, app, K, top, width - 2 * K, kTabs, app->compact_tab);
        tovui_rect pane{K, top + tab_h + below_tabs, width - 2 * K, J - tab_h - below_tabs};
        switch (app->compact_tab) {
            case 0: draw_lcd_and_keypad(f, app, pane); break;
            case 1: draw_prgm_pane(f, app, pane); break;
            case 2: draw_mem_pane(f, app, pane); break;
            default: draw_files_pane(f, app, pane); break;
        }
    }
    // The overlay is drawn after the body, so it dims everything and replaces the hit areas. The
    // toast comes last and stays above even a modal.
    if (app->modal != quav_modal_kind::MODAL_NONE) draw_modal_overlay(f, app);
    tovui_draw_toast(f.win, f.cr);
}

namespace {

// One stack line of the LCD: its label, its value, and the hit target the line reports (index 3
// for T, 2 for Z, 1 for Y).
struct lcd_row {
    const char* label;
    double value;
    quav_hit_kind hit_kind;
    int hit_index;
};

void value_text(const quav_state& m, char* buf, size_t size, double v) { format_lcd_value(m, buf, size, v); }

void draw_lcd(const tovui_frame& f, quav_app* app, tovui_rect r, int lh) {
    const quav_state& m = app->model;
    const tovui_theme_data* th = f.theme;
    const tovui_color* c = th->colors;
    const tovui_color on = c[TOVUI_DISPLAY];
    const bool tall = !layout::short_lcd(f.win, r.h);
    tovui_rect box{r.x, r.y, r.w, lh};
    tovui_fill_round(f.cr, box, f.px(kLcdRadius), c[TOVUI_DISPLAY]);
    tovui_color border = c[TOVUI_BORDER];
    bool strong = true;
    // The border shows state by precedence: running, then f shift, then g shift, then number
    // entry. Any of these draws a 2 px line; otherwise the plain border is 1.5 px.
    if (m.running) border = c[TOVUI_COLOR24];
    else if (app->shift == quav_shift::SHIFT_F) border = c[TOVUI_FOCUS];
    else if (app->shift == quav_shift::SHIFT_G) border = c[TOVUI_COLOR20];
    else if (m.entry_active) border = c[TOVUI_COLOR21];
    else strong = false;
    tovui_stroke_round(f.cr, box, f.px(kLcdRadius), strong ? 2.0 : 1.5, border);

    const int M = f.px(kLcdInset);
    // The label column is at least wide enough for "Y:" at the step used for the stack labels.
    const int N = column_for(f, kLcdLabelColumn, "Y:", tall ? -1 : -2, false);
    const int P = lh - f.px(kLcdInset) - f.px(kLcdFooter);
    const int IW = r.w - 2 * M, lx = r.x + M;
    int y = r.y + f.px(kLcdTopInset);
    char buf[96];
    // Tall LCDs give T and Z a full-width row of 16% of P each, and Y 20%. Short ones put T and Z
    // side by side in one row of P/5 and give Y 24%.
    if (tall) {
        const int small_h = P * 16 / 100;
        const lcd_row rows[] = {{"T:", m.t, quav_hit_kind::HIT_LCD_STACK, 3},
                                {"Z:", m.z, quav_hit_kind::HIT_LCD_STACK, 2}};
        for (const lcd_row& row : rows) {
            f.text(tovui_rect{lx, y, N, small_h}, row.label, -2, false, 0, c[TOVUI_TEXT_MUTED], on);
            value_text(m, buf, sizeof buf, row.value);
            draw_fit_text_right(f, tovui_rect{lx + N, y, IW - N, small_h}, buf, -2, -5, false,
                                c[TOVUI_TEXT_MUTED], on);
            add_hit(f, tovui_rect{lx, y, IW, small_h}, row.hit_kind, row.hit_index);
            y += small_h;
        }
        const int yh = P / 5;
        f.text(tovui_rect{lx, y, N, yh}, "Y:", -1, false, 0, c[TOVUI_TEXT_MUTED], on);
        value_text(m, buf, sizeof buf, m.y);
        draw_fit_text_right(f, tovui_rect{lx + N, y, IW - N, yh}, buf, 0, -5, false, c[TOVUI_TEXT_LABEL], on);
        add_hit(f, tovui_rect{lx, y, IW, yh}, quav_hit_kind::HIT_LCD_STACK, 1);
        y += yh;
    } else {
        const int rh = P / 5, HW = (IW - f.px(kLcdHalfGap)) / 2;
        f.text(tovui_rect{lx, y, N, rh}, "T:", -3, false, 0, c[TOVUI_TEXT_MUTED], on);
        value_text(m, buf, sizeof buf, m.t);
        draw_fit_text_right(f, tovui_rect{lx + N, y, HW - N, rh}, buf, -2, -5, false, c[TOVUI_TEXT_MUTED], on);
        add_hit(f, tovui_rect{lx, y, HW, rh}, quav_hit_kind::HIT_LCD_STACK, 3);
        const int zx = lx + HW + f.px(kLcdHalfGap);
        f.text(tovui_rect{zx, y, N, rh}, "Z:", -3, false, 0, c[TOVUI_TEXT_MUTED], on);
        value_text(m, buf, sizeof buf, m.z);
        draw_fit_text_right(f, tovui_rect{zx + N, y, IW - HW - f.px(kLcdHalfGap) - N, rh}, buf, -2, -5, false,
                            c[TOVUI_TEXT_MUTED], on);
        add_hit(f, tovui_rect{zx, y, HW, rh}, quav_hit_kind::HIT_LCD_STACK, 2);
        y += rh;
        const int yh = P * 24 / 100;
        f.text(tovui_rect{lx, y, N, yh}, "Y:", -2, false, 0, c[TOVUI_TEXT_MUTED], on);
        value_text(m, buf, sizeof buf, m.y);
        draw_fit_text_right(f, tovui_rect{lx + N, y, IW - N, yh}, buf, -1, -4, false, c[TOVUI_TEXT_LABEL], on);
        add_hit(f, tovui_rect{lx, y, IW, yh}, quav_hit_kind::HIT_LCD_STACK, 1);
        y += yh;
    }
    const int div_y = y + f.px(2);
    tovui_fill_rect(f.cr, tovui_rect{lx, div_y, IW, 1}, c[TOVUI_DIVIDER]);
    const int xy = div_y + f.px(tall ? 3 : 2);
    // X gets what the rows above leave. With P = 200, a tall LCD uses 32 + 32 + 40 and leaves 200
    // - 104 - 5 px = 91. A short one uses 40 + 48 and leaves 200 - 88 - 4 px = 108.
    const int xh = tall ? P - 2 * (P * 16 / 100) - P / 5 - f.px(5) : P - P / 5 - P * 24 / 100 - f.px(4);
    const int xn = std::max(tall ? N + f.px(4) : N, column_for(f, 0, "X:", tall ? 1 : 0, true));
    f.text(tovui_rect{lx, xy, xn, xh}, "X:", tall ? 1 : 0, true, 0, c[TOVUI_FOCUS], on);
    // During entry the typed text shows with a trailing underscore as the cursor, in the focus
    // colour.
    if (m.entry_active && m.entry[0]) std::snprintf(buf, sizeof buf, "%s_", m.entry);
    else value_text(m, buf, sizeof buf, m.x);
    draw_fit_text_right(f, tovui_rect{lx + xn, xy, IW - xn, xh}, buf, tall ? 8 : 5, -2, true,
                        m.entry_active ? c[TOVUI_FOCUS] : c[TOVUI_TEXT], on);
    add_hit(f, tovui_rect{lx, xy, IW, xh}, quav_hit_kind::HIT_LCD_X, 0);

    const int fh = f.px(kLcdFooter), fy = r.y + lh - fh - f.px(kLcdFooterBottom);
    // An error takes over the whole footer and ends the drawing, so the LSTx and status texts do
    // not show.
    if (m.error[0]) {
        f.text(tovui_rect{lx, fy, IW, fh}, m.error, -2, true, 0, c[TOVUI_DANGER], on);
        add_hit(f, tovui_rect{lx, fy, IW, fh}, quav_hit_kind::HIT_LCD_ERROR, 0);
        return;
    }
    // LSTx gets 58% of the width less 1.16 insets. With r.w 300 and M 10, that is (17400 - 1160) /
    // 100 = 162.
    const int FW = (r.w * 58 - M * 116) / 100;
    char last[96], line[128];
    value_text(m, last, sizeof last, m.last_x);
    std::snprintf(line, sizeof line, "LSTx: %s", last);
    f.text(tovui_rect{lx, fy, FW, fh}, line, -3, false, 0, c[TOVUI_TEXT_MUTED], on);
    tovui_color ink = c[TOVUI_COLOR25];
    line[0] = '\0';
    // The right side of the footer shows the first case that applies: run with PC, f shift, g
    // shift, statistics count, then title and step count. With none of them it stays empty.
    if (m.running) {
        std::snprintf(line, sizeof line, "RUN PC:%02d", m.pc);
        ink = c[TOVUI_COLOR24];
    } else if (app->shift == quav_shift::SHIFT_F) {
        std::snprintf(line, sizeof line, "[f]");
        ink = c[TOVUI_FOCUS];
    } else if (app->shift == quav_shift::SHIFT_G) {
        std::snprintf(line, sizeof line, "[g]");
        ink = c[TOVUI_COLOR20];
    } else if (m.stat_n > 0) {
        std::snprintf(line, sizeof line, "Σn=%d", m.stat_n);
    } else if (m.step_count >= 1) {
        std::snprintf(line, sizeof line, "%.48s (%d)", m.title, m.step_count);
    }
    if (line[0]) f.text(tovui_rect{lx + FW, fy, IW - FW, fh}, line, -3, true, 2, ink, on);
}

}  // namespace

// Digit, decimal-point and CHS keys draw their main label at step 1; every other key uses -1. Only
// the unshifted slot decides.
int key_label_step(int index) {
    const quav_key_slot& plain = KEYPAD[index][0];
    const bool number = plain.kind == quav_key_kind::KEY_DIGIT || plain.kind == quav_key_kind::KEY_POINT ||
                        (plain.kind == quav_key_kind::KEY_OP && plain.op == quav_opcode::OP_CHS);
    return number ? 1 : -1;
}

// Only function-browser keys have their labels translated; other labels are shown as stored.
const char* key_label(const quav_key_slot& slot) {
    return slot.kind == quav_key_kind::KEY_BROWSER ? tovui_tr(slot.label) : slot.label;
}

namespace {

void draw_keypad(const tovui_frame& f, quav_app* app, tovui_rect r, int lh) {
    const tovui_theme_data* th = f.theme;
    const tovui_color* c = th->colors;
    const int kt = r.y + lh + f.px(kKeypadTop);
    const int KH = std::max(f.px(kKeypadMinHeight), r.h - lh - f.px(kKeypadTop));
    const bool tight = r.w < f.px(kKeyGapTightBelowWidth) || KH < f.px(kKeyGapTightBelowHeight);
    const int g = f.px(tight ? kKeyGapTight : kKeyGap);
    const bool roomy = (r.w - 4 * g) / 5 >= f.px(kRoomyKeyWidth) && (KH - 6 * g) / 7 >= f.px(kRoomyKeyHeight);
    for (int row = 0; row < QUAV_KEY_ROWS; ++row) {
        for (int col = 0; col < QUAV_KEY_COLS; ++col) {
            const int index = row * 5 + col;
            const quav_key_slot* slots = KEYPAD[index];
            // Column edges come from col * (w + g) / 5, so gaps stay g wide and rounding spreads
            // across the keys. With r.w 300 and g 5, column 0 spans 0–56 and column 1 spans
            // 61–117.
            const int x0 = r.x + col * (r.w + g) / 5, x1 = r.x + (col + 1) * (r.w + g) / 5 - g;
            const int y0 = kt + row * (KH + g) / 7;
            // Each key keeps a minimum height, even if the rows then run past the keypad area.
            const int y1 = std::max(kt + (row + 1) * (KH + g) / 7 - g, y0 + f.px(kKeyMinHeight));
            tovui_rect k{x0, y0, x1 - x0, y1 - y0};

            int shown = 0;
            // An active shift shows its slot only where the key defines one; otherwise the plain
            // slot stays.
            if (app->shift == quav_shift::SHIFT_F && slots[1].kind != quav_key_kind::KEY_NONE) shown = 1;
            if (app->shift == quav_shift::SHIFT_G && slots[2].kind != quav_key_kind::KEY_NONE) shown = 2;
            const bool shifted = shown != 0;
            const bool number = slots[0].kind == quav_key_kind::KEY_DIGIT ||
                                slots[0].kind == quav_key_kind::KEY_POINT ||
                                (slots[0].kind == quav_key_kind::KEY_OP && slots[0].op == quav_opcode::OP_CHS);
            const bool is_f = slots[0].kind == quav_key_kind::KEY_F, is_g = slots[0].kind == quav_key_kind::KEY_G;
            const bool is_enter = index == QUAV_KEYS - 1;
            // Number keys are lighter, mixed 45% toward the panel colour. Shifted keys are tinted
            // 16% toward the shift colour. The f and g keys are tinted 25%, or filled solid while
            // their shift is active. Enter uses the focus fill.
            tovui_color base = number ? blend_color(c[TOVUI_BUTTON], c[TOVUI_PANEL], 0.45) : c[TOVUI_BUTTON];
            tovui_color fill = base, border = c[TOVUI_BORDER];
            bool active_shift_key = false;
            if (shifted) {
                tovui_color tint = shown == 1 ? c[TOVUI_FOCUS] : c[TOVUI_COLOR20];
                fill = blend_color(base, tint, 0.16);
                border = tint;
            } else if (is_f || is_g) {
                tovui_color tint = is_f ? c[TOVUI_FOCUS] : c[TOVUI_COLOR20];
                active_shift_key = app->shift == (is_f ? quav_shift::SHIFT_F : quav_shift::SHIFT_G);
                fill = active_shift_key ? tint : blend_color(base, tint, 0.25);
                border = tint;
            } else if (is_enter) {
                fill = c[TOVUI_FOCUS];
                border = c[TOVUI_COLOR21];
            }
            const bool pressed = app->press_kind == quav_hit_kind::HIT_KEY && app->press_index == index;
            const bool hovered = app->hover_kind == quav_hit_kind::HIT_KEY && app->hover_index == index;
            // Press and hover blend on top of the fill chosen above, so a key keeps its kind's
            // tint under the pointer.
            if (pressed) {
                fill = blend_color(fill, c[TOVUI_ACCENT], 0.65);
                border = c[TOVUI_COLOR21];
            } else if (hovered) {
                fill = blend_color(fill, c[TOVUI_ACCENT], 0.2);
                border = c[TOVUI_COLOR21];
            }
            double lw = line_width(f, (shifted || hovered || active_shift_key) ? 1.5 : 1.0);
            tovui_fill_round(f.cr, k, f.px(kKeyRadius), fill);
            tovui_stroke_round(f.cr, k, f.px(kKeyRadius), lw, border);

            tovui_color ink = contrast_ink(th, fill);
            tovui_rect main_r{k.x + 3, k.y + 1, k.w - 6, k.h - 2};
            // Roomy, unshifted keys show their f and g labels in a band above the main label. When
            // both fit with the gap, each label gets the room the other leaves; otherwise each
            // gets half. With k.w 60, fw 20 and gw 18: the inset is 4 and room 52, f gets 52 - 18
            // - 3 = 31 and g gets 52 - 20 - 3 = 29, and g is right-aligned.
            if (roomy && !shifted) {
                // The shift labels' band grows with their text; each label keeps
                // the room the other leaves, so both show whole where they fit.
                const int sh = std::max(f.px(kShiftLabelHeight), tovui_text_px(th, -5) + f.px(3));
                const int gap = f.px(3);
                const int fw = slots[1].kind != quav_key_kind::KEY_NONE ? text_width(f, slots[1].label, -5, false) : 0;
                const int gw = slots[2].kind != quav_key_kind::KEY_NONE ? text_width(f, slots[2].label, -5, false) : 0;
                const int inset = fw + gw + gap <= k.w - 8 ? 4 : 2, room = k.w - 2 * inset;
                const bool both_fit = fw + gw + gap <= room;
                const int f_w = both_fit ? room - gw - gap : room / 2, g_w = both_fit ? room - fw - gap : room / 2;
                if (slots[1].kind != quav_key_kind::KEY_NONE)
                    f.text(tovui_rect{k.x + inset, k.y + 2, f_w, sh}, slots[1].label,
                              -5, false, 0, is_enter ? ink : c[TOVUI_FOCUS], fill);
                if (slots[2].kind != quav_key_kind::KEY_NONE)
                    f.text(tovui_rect{k.x + inset + room - g_w, k.y + 2, g_w, sh},
                              slots[2].label, -5, false, 2, is_enter ? ink : c[TOVUI_COLOR20], fill);
                main_r = tovui_rect{k.x + 3, k.y + sh, k.w - 6, k.h - sh - f.px(2)};
            }
            // The main label comes from the shown slot. It is bold for number keys, f, g, Enter
            // and any shifted key.
            const quav_key_slot& slot = slots[shown];
            const char* label = key_label(slot);
            tovui_color main_ink = shifted ? (shown == 1 ? c[TOVUI_FOCUS] : c[TOVUI_COLOR20]) : ink;
            f.text(main_r, label, key_label_step(index), number || is_f || is_g || is_enter || shifted, 1,
                      main_ink, fill);
            // The hit area covers the whole key, not only its label.
            add_hit(f, k, quav_hit_kind::HIT_KEY, index);
        }
    }
}

}  // namespace

void draw_lcd_and_keypad(const tovui_frame& f, quav_app* app, tovui_rect r) {
    // The LCD takes a fixed short or tall height. When kLcdPercent of the area is smaller than
    // that but still at least kLcdMin, the LCD uses that share instead, and the keypad gets the
    // rest.
    int lh = f.px(layout::short_lcd(f.win, r.h) ? kLcdShort : kLcdTall);
    int third = r.h * kLcdPercent / 100;
    if (third < lh && third >= f.px(kLcdMin)) lh = third;
    draw_lcd(f, app, r, lh);
    draw_keypad(f, app, r, lh);
}

}  // namespace quav
