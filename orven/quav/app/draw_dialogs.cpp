// The modal dialogs drawn over the dimmed window.
#include <algorithm>
#include <cairo.h>
#include <cstdio>

#include "orven/quav/app/draw_common.h"
#include "orven/quav/app/layout.h"
#include "orven/quav/core/op_table.h"
#include "orven/quav/files/program_file.h"

namespace quav {

using namespace layout;

using enum quav_focus;
using enum quav_modal_kind;
using enum quav_confirm_kind;
using enum quav_hit_kind;
using enum quav_list;
using enum quav_key_kind;

namespace {

tovui_rect centred_panel(tovui_window* win, int width, int height, int pw, int ph, int margin) {
    pw = std::min(pw, width - 2 * S(win, margin));
    ph = std::min(ph, height - 2 * S(win, margin));
    return tovui_rect{(width - pw) / 2, (height - ph) / 2, pw, ph};
}

void panel_frame(tovui_window* win, cairo_t* cr, tovui_rect p, int border_slot) {
    const tovui_color* c = tovui_theme(win)->colors;
    tovui_fill_round(cr, p, S(win, kDialogRadius), c[TOVUI_PANEL]);
    tovui_stroke_round(cr, p, S(win, kDialogRadius), 2.0, c[border_slot]);
}

void title_text(tovui_window* win, cairo_t* cr, tovui_rect p, int y, int h, const char* text) {
    draw_text(win, cr, tovui_rect{p.x + S(win, kDialogInset), y, p.w - S(win, 2 * kDialogInset), h}, text, 0, true, 1,
              theme_color(win, TOVUI_TEXT), theme_color(win, TOVUI_PANEL));
}

void two_buttons(tovui_window* win, quav_app* app, cairo_t* cr, tovui_rect p, const char* right_label,
                 quav_hit_kind right_kind, bool right_primary, bool right_danger) {
    const int bh = ROW(win, 30), iw = p.w - S(win, 2 * kDialogInset), gap = S(win, 8);
    const int y = p.y + p.h - S(win, kDialogInset) - bh, w = (iw - gap) / 2;
    draw_pill_btn(win, app, cr, tovui_rect{p.x + S(win, kDialogInset), y, w, bh}, tovui_tr("Cancel"), HIT_MODAL_CANCEL,
                  0, false, false, false);
    draw_pill_btn(win, app, cr, tovui_rect{p.x + S(win, kDialogInset) + w + gap, y, iw - w - gap, bh}, right_label,
                  right_kind, 0, false, right_primary, right_danger);
}

void draw_arg_prompt(tovui_window* win, quav_app* app, cairo_t* cr, int width, int height) {
    const bool reg = app->prompt_kind == ARG_REG;
    tovui_rect p = centred_panel(win, width, height, S(win, reg ? kPromptRegWidth : kPromptWidth),
                                 S(win, reg ? kPromptRegHeight : kPromptHeight), kPromptMargin);
    panel_frame(win, cr, p, TOVUI_FOCUS);
    const quav_op_info* info = orven_quav_op_by_code(app->prompt_op);
    const char* what = reg ? tovui_tr("Select Register (00–19)")
                     : app->prompt_kind == ARG_LABEL ? tovui_tr("Select Label (0–9)")
                                                     : tovui_tr("Select Precision (0–9)");
    char title[160];
    std::snprintf(title, sizeof title, "%s — %s", info ? info->label : "ARG", what);
    const int th = ROW(win, 26), ty = p.y + S(win, 8);
    title_text(win, cr, p, ty, th, title);
    const int iw = p.w - S(win, 2 * kDialogInset), bh = ROW(win, 30);
    const int cancel_y = p.y + p.h - S(win, kDialogInset) - bh;
    draw_pill_btn(win, app, cr, tovui_rect{p.x + S(win, kDialogInset), cancel_y, iw, bh}, tovui_tr("Cancel"),
                  HIT_MODAL_CANCEL, 0, false, false, false);
    const int rows = reg ? 4 : 2, gap = S(win, 5);
    const int gy = ty + th + S(win, kDialogInset);
    const int cw = (iw - 4 * gap) / 5;
    const int chh = (cancel_y - S(win, 10) - gy - (rows - 1) * gap) / rows;
    const quav_state& m = app->model;
    for (int n = 0; n < rows * 5; ++n) {
        const int col = n % 5, row = n / 5;
        const int x = p.x + S(win, kDialogInset) + col * (cw + gap);
        const int w = col == 4 ? p.x + S(win, kDialogInset) + iw - x : cw;
        tovui_rect cell{x, gy + row * (chh + gap), w, chh};
        char label[48];
        const bool nonzero = reg && m.regs[n] != 0.0;
        if (reg && nonzero && chh >= S(win, kPromptValueMinHeight) && w >= S(win, kPromptValueMinWidth)) {
            char v[64];
            format_value(m, QUAV_NORM, m.digits, v, sizeof v, m.regs[n]);
            std::snprintf(label, sizeof label, "R%02d:%.12s", n, v);
        } else if (reg) {
            std::snprintf(label, sizeof label, "R%02d", n);
        } else {
            std::snprintf(label, sizeof label, "%d", n);
        }
        const bool sel = n == app->prompt_sel;
        draw_pill_btn(win, app, cr, cell, label, HIT_ARG_CHOICE, n, sel, nonzero && !sel, false);
    }
}

void draw_disp_dialog(tovui_window* win, quav_app* app, cairo_t* cr, int width, int height) {
    const int ph = ROW(win, 26) + ROW(win, 30) + S(win, 18) + 2 * ROW(win, 28) + ROW(win, 28) + S(win, 74);
    tovui_rect p = centred_panel(win, width, height, S(win, kDispDialogWidth), ph, kDialogMargin);
    panel_frame(win, cr, p, TOVUI_FOCUS);
    const int th = ROW(win, 26), ty = p.y + S(win, 8);
    title_text(win, cr, p, ty, th, tovui_tr("Display Format"));
    const int iw = p.w - S(win, 2 * kDialogInset), x0 = p.x + S(win, kDialogInset), gap = S(win, 6);
    const int my = ty + th + S(win, 12), mh = ROW(win, 30);
    static const char* const kModes[] = {"NORM", "FIX", "SCI", "ENG"};
    const int mw = (iw - 3 * gap) / 4;
    for (int i = 0; i < 4; ++i) {
        int x = x0 + i * (mw + gap);
        draw_pill_btn(win, app, cr, tovui_rect{x, my, i == 3 ? x0 + iw - x : mw, mh}, kModes[i], HIT_DISP_MODE, i,
                      app->model.disp_mode == i, false, false);
    }
    const int ly = my + mh + S(win, 8);
    draw_text(win, cr, tovui_rect{x0, ly, iw, S(win, 18)}, tovui_tr("Decimal Digits"), -2, false, 1,
              theme_color(win, TOVUI_TEXT_MUTED), theme_color(win, TOVUI_PANEL));
    const int close_h = ROW(win, 28), close_y = p.y + p.h - S(win, kDialogInset) - close_h;
    const int dy = ly + S(win, 18) + S(win, 4);
    int dh = ROW(win, 28);
    const int space = close_y - S(win, 8) - dy - gap;
    if (space < 2 * dh) dh = std::max(S(win, 18), space / 2);
    const int dw = (iw - 4 * gap) / 5;
    for (int d = 0; d < 10; ++d) {
        const int col = d % 5, row = d / 5;
        const int x = x0 + col * (dw + gap);
        char label[16];
        std::snprintf(label, sizeof label, "%d", d);
        draw_pill_btn(win, app, cr, tovui_rect{x, dy + row * (dh + gap), col == 4 ? x0 + iw - x : dw, dh}, label,
                      HIT_DIGITS, d, app->model.digits == d, false, false);
    }
    draw_pill_btn(win, app, cr, tovui_rect{x0, close_y, iw, close_h}, tovui_tr("Close"), HIT_MODAL_CANCEL, 0, false,
                  true, false);
}

void draw_browser_dialog(tovui_window* win, quav_app* app, cairo_t* cr, int width, int height) {
    tovui_rect p;
    const bool narrow = width < S(win, kBrowserNarrowBelow);
    if (narrow) p = tovui_rect{S(win, kDialogMargin), 0, width - S(win, 2 * kDialogMargin), height * 88 / 100};
    else p = tovui_rect{0, 0, std::min(width * 90 / 100, S(win, kBrowserMaxWidth)), height * 88 / 100};
    if (!narrow) p.x = (width - p.w) / 2;
    p.y = (height - p.h) / 2;
    panel_frame(win, cr, p, TOVUI_BORDER);
    const int th = ROW(win, 28);
    draw_text(win, cr, tovui_rect{p.x + S(win, kDialogInset), p.y + S(win, 8), p.w - S(win, 2 * kDialogInset), th},
              app->prompt_insert ? tovui_tr("Insert Operation") : tovui_tr("Function Browser"), 1, true, 0,
              theme_color(win, TOVUI_TEXT), theme_color(win, TOVUI_PANEL));
    draw_funcs_browser(win, app, cr,
                       tovui_rect{p.x + S(win, kDialogInset), p.y + th + S(win, 12), p.w - S(win, 2 * kDialogInset),
                                  p.h - th - S(win, 22)},
                       true);
}

void draw_save_dialog(tovui_window* win, quav_app* app, cairo_t* cr, int width, int height) {
    const int ph = ROW(win, 26) + ROW(win, 32) + ROW(win, 30) + S(win, 74);
    tovui_rect p = centred_panel(win, width, height, S(win, kSaveDialogWidth), ph, kDialogMargin);
    panel_frame(win, cr, p, TOVUI_FOCUS);
    const int th = ROW(win, 26), ty = p.y + S(win, 8);
    title_text(win, cr, p, ty, th, tovui_tr("Save Program"));
    const int x0 = p.x + S(win, kDialogInset), iw = p.w - S(win, 2 * kDialogInset);
    const int fy = ty + th + S(win, 12), fh = ROW(win, 32);
    tovui_draw_input(win, cr, tovui_rect{x0, fy, iw, fh}, tovui_tr("Program title..."), app->save_title, false, true,
                     static_cast<int>(HIT_SAVE_TITLE_FIELD), 0);
    char name[96], line[160];
    orven_quav_sanitize_filename(app->save_title, name);
    std::snprintf(line, sizeof line, "%s %s", tovui_tr("File name:"), name);
    draw_text(win, cr, tovui_rect{x0, fy + fh + S(win, 8), iw, S(win, 20)}, line, -2, false, 0,
              theme_color(win, TOVUI_TEXT_MUTED), theme_color(win, TOVUI_PANEL));
    two_buttons(win, app, cr, p, tovui_tr("Save"), HIT_SAVE_CONFIRM, true, false);
}

void draw_confirm_dialog(tovui_window* win, quav_app* app, cairo_t* cr, int width, int height) {
    static const char* const kTitles[] = {"Clear Program?", "Delete Program?", "Clear Registers?"};
    static const char* const kMessages[] = {"Remove all steps from the current program?",
                                            "Remove this user .rpn file from disk?",
                                            "Zero all memory registers R00–R19?"};
    const int k = std::clamp(static_cast<int>(app->confirm_kind), 0, 2);
    const int ph = ROW(win, 24) + ROW(win, 30) + S(win, 74);
    // The panel widens for a message that a large text scale makes longer.
    const int pw = std::max(S(win, kConfirmWidth),
                            text_width(win, cr, tovui_tr(kMessages[k]), -1, false) + S(win, 2 * kDialogInset + 4));
    tovui_rect p = centred_panel(win, width, height, pw, ph, kDialogMargin);
    panel_frame(win, cr, p, TOVUI_DANGER);
    title_text(win, cr, p, p.y + S(win, 12), ROW(win, 24), tovui_tr(kTitles[k]));
    draw_text(win, cr,
              tovui_rect{p.x + S(win, kDialogInset), p.y + ROW(win, 24) + S(win, 16), p.w - S(win, 2 * kDialogInset),
                         S(win, 34)},
              tovui_tr(kMessages[k]), -1, false, 1, theme_color(win, TOVUI_TEXT_MUTED), theme_color(win, TOVUI_PANEL));
    two_buttons(win, app, cr, p, tovui_tr("Confirm"), HIT_CONFIRM_OK, false, true);
}

}  // namespace

void draw_modal_overlay(tovui_window* win, quav_app* app, cairo_t* cr, int width, int height) {
    tovui_hits_clear(win);
    tovui_color bg = theme_color(win, TOVUI_BG);
    bg.a = 0.78;
    cairo_save(cr);
    tovui_set_source(cr, bg);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
    switch (app->modal) {
        case MODAL_ARG: draw_arg_prompt(win, app, cr, width, height); break;
        case MODAL_DISP: draw_disp_dialog(win, app, cr, width, height); break;
        case MODAL_FUNCS: draw_browser_dialog(win, app, cr, width, height); break;
        case MODAL_SAVE: draw_save_dialog(win, app, cr, width, height); break;
        case MODAL_CONFIRM: draw_confirm_dialog(win, app, cr, width, height); break;
        default: break;
    }
}

}  // namespace quav
