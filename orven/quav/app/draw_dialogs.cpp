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

namespace {

// Shrinks the panel so that it leaves the margin on each side, then centres it. With f.w 400, a
// margin of 20 px and pw 500, the panel becomes 360 wide at x = 20.
tovui_rect centred_panel(const tovui_frame& f, int pw, int ph, int margin) {
    pw = std::min(pw, f.w - 2 * f.px(margin));
    ph = std::min(ph, f.h - 2 * f.px(margin));
    return tovui_rect{(f.w - pw) / 2, (f.h - ph) / 2, pw, ph};
}

// The border slot sets the dialog's tone: focus for the prompts and the save dialog, danger for
// confirmations, plain border for the browser.
void panel_frame(const tovui_frame& f, tovui_rect p, int border_slot) {
    const tovui_color* c = f.theme->colors;
    tovui_fill_round(f.cr, p, f.px(kDialogRadius), c[TOVUI_PANEL]);
    tovui_stroke_round(f.cr, p, f.px(kDialogRadius), 2.0, c[border_slot]);
}

void title_text(const tovui_frame& f, tovui_rect p, int y, int h, const char* text) {
    f.text(tovui_rect{p.x + f.px(kDialogInset), y, p.w - f.px(2 * kDialogInset), h}, text, 0, true, 1,
              f.color(TOVUI_TEXT), f.color(TOVUI_PANEL));
}

void two_buttons(const tovui_frame& f, quav_app* app, tovui_rect p, const char* right_label,
                 quav_hit_kind right_kind, bool right_primary, bool right_danger) {
    // Cancel gets half of the inner width less the gap. The right button takes the rest, so an odd
    // pixel goes to it: with iw 201 and gap 8, the widths are 96 and 97. Both buttons use hit
    // index 0 and differ only by their kind.
    const int bh = f.row(30), iw = p.w - f.px(2 * kDialogInset), gap = f.px(8);
    const int y = p.y + p.h - f.px(kDialogInset) - bh, w = (iw - gap) / 2;
    draw_pill_btn(f, app, tovui_rect{p.x + f.px(kDialogInset), y, w, bh}, tovui_tr("Cancel"),
                  quav_hit_kind::HIT_MODAL_CANCEL, 0, false, false, false);
    draw_pill_btn(f, app, tovui_rect{p.x + f.px(kDialogInset) + w + gap, y, iw - w - gap, bh}, right_label,
                  right_kind, 0, false, right_primary, right_danger);
}

void draw_arg_prompt(const tovui_frame& f, quav_app* app) {
    // A register prompt offers 20 choices in 4 rows of 5, matching R00–R19. Label and precision
    // prompts offer 10 choices in 2 rows.
    const bool reg = app->prompt_kind == quav_arg_kind::ARG_REG;
    const quav_op_info* info = orven_quav_op_by_code(app->prompt_op);
    char title[160];
    arg_prompt_title(info ? info->label : "ARG", app->prompt_kind, title, sizeof title);
    // The panel widens for a title that a large text scale makes longer.
    const int pw = std::max(f.px(reg ? kPromptRegWidth : kPromptWidth),
                            text_width(f, title, 0, true) + f.px(2 * kDialogInset + 4));
    tovui_rect p = centred_panel(f, pw, f.px(reg ? kPromptRegHeight : kPromptHeight), kPromptMargin);
    panel_frame(f, p, TOVUI_FOCUS);
    const int th = f.row(26), ty = p.y + f.px(8);
    title_text(f, p, ty, th, title);
    const int iw = p.w - f.px(2 * kDialogInset), bh = f.row(30);
    const int cancel_y = p.y + p.h - f.px(kDialogInset) - bh;
    draw_pill_btn(f, app, tovui_rect{p.x + f.px(kDialogInset), cancel_y, iw, bh}, tovui_tr("Cancel"),
                  quav_hit_kind::HIT_MODAL_CANCEL, 0, false, false, false);
    const int rows = reg ? 4 : 2, gap = f.px(5);
    const int gy = ty + th + f.px(kDialogInset);
    const int cw = (iw - 4 * gap) / 5;
    // The cell height shares the space between the title and the Cancel button equally among the
    // rows, after the gaps between them.
    const int chh = (cancel_y - f.px(10) - gy - (rows - 1) * gap) / rows;
    const quav_state& m = app->model;
    for (int n = 0; n < rows * 5; ++n) {
        const int col = n % 5, row = n / 5;
        const int x = p.x + f.px(kDialogInset) + col * (cw + gap);
        // The fifth column takes whatever width is left, so the row ends exactly at the inner edge
        // despite integer division.
        const int w = col == 4 ? p.x + f.px(kDialogInset) + iw - x : cw;
        tovui_rect cell{x, gy + row * (chh + gap), w, chh};
        char label[48];
        const bool nonzero = reg && m.regs[n] != 0.0;
        // A nonzero register shows its value in NORM format, cut to 12 characters, but only when
        // the cell meets the minimum height and width. Smaller cells show just the register name.
        if (reg && nonzero && chh >= f.px(kPromptValueMinHeight) && w >= f.px(kPromptValueMinWidth)) {
            char v[64];
            format_value(m, quav_disp_mode::QUAV_NORM, m.digits, v, sizeof v, m.regs[n]);
            std::snprintf(label, sizeof label, "R%02d:%.12s", n, v);
        } else if (reg) {
            std::snprintf(label, sizeof label, "R%02d", n);
        } else {
            std::snprintf(label, sizeof label, "%d", n);
        }
        const bool sel = n == app->prompt_sel;
        // Cells of nonzero registers are drawn in the primary fill unless they are the current
        // selection, which uses the selected style.
        draw_pill_btn(f, app, cell, label, quav_hit_kind::HIT_ARG_CHOICE, n, sel, nonzero && !sel, false);
    }
}

void draw_disp_dialog(const tovui_frame& f, quav_app* app) {
    // The height adds up the title, the mode row, the caption, two digit rows, the Close button
    // and the fixed padding.
    const int ph = f.row(26) + f.row(30) + f.px(18) + 2 * f.row(28) + f.row(28) + f.px(74);
    tovui_rect p = centred_panel(f, f.px(kDispDialogWidth), ph, kDialogMargin);
    panel_frame(f, p, TOVUI_FOCUS);
    const int th = f.row(26), ty = p.y + f.px(8);
    title_text(f, p, ty, th, tovui_tr("Display Format"));
    const int iw = p.w - f.px(2 * kDialogInset), x0 = p.x + f.px(kDialogInset), gap = f.px(6);
    const int my = ty + th + f.px(12), mh = f.row(30);
    // The order of the modes matches the integer values of disp_mode, so the button index is both
    // the selection test and the hit index.
    static const char* const kModes[] = {"NORM", "FIX", "SCI", "ENG"};
    const int mw = (iw - 3 * gap) / 4;
    const int mode_step = row_label_step(f, kModes, 4, mw);
    for (int i = 0; i < 4; ++i) {
        int x = x0 + i * (mw + gap);
        draw_pill_btn(f, app, tovui_rect{x, my, i == 3 ? x0 + iw - x : mw, mh}, kModes[i], quav_hit_kind::HIT_DISP_MODE, i,
                      static_cast<int>(app->model.disp_mode) == i, false, false, mode_step);
    }
    const int ly = my + mh + f.px(8);
    f.text(tovui_rect{x0, ly, iw, f.px(18)}, tovui_tr("Decimal Digits"), -2, false, 1,
              f.color(TOVUI_TEXT_MUTED), f.color(TOVUI_PANEL));
    const int close_h = f.row(28), close_y = p.y + p.h - f.px(kDialogInset) - close_h;
    const int dy = ly + f.px(18) + f.px(4);
    int dh = f.row(28);
    const int space = close_y - f.px(8) - dy - gap;
    // When two digit rows do not fit above Close, each row gets half the space that is left, but
    // never less than 18 px.
    if (space < 2 * dh) dh = std::max(f.px(18), space / 2);
    const int dw = (iw - 4 * gap) / 5;
    for (int d = 0; d < 10; ++d) {
        const int col = d % 5, row = d / 5;
        const int x = x0 + col * (dw + gap);
        char label[16];
        std::snprintf(label, sizeof label, "%d", d);
        draw_pill_btn(f, app, tovui_rect{x, dy + row * (dh + gap), col == 4 ? x0 + iw - x : dw, dh}, label,
                      quav_hit_kind::HIT_DIGITS, d, app->model.digits == d, false, false);
    }
    // Close is drawn as the primary button but reports the cancel hit, so it closes the dialog the
    // same way Cancel does elsewhere.
    draw_pill_btn(f, app, tovui_rect{x0, close_y, iw, close_h}, tovui_tr("Close"), quav_hit_kind::HIT_MODAL_CANCEL, 0,
                  false, true, false);
}

void draw_browser_dialog(const tovui_frame& f, quav_app* app) {
    tovui_rect p;
    const bool narrow = f.w < f.px(kBrowserNarrowBelow);
    // Narrow windows get a panel as wide as the window less the margins. Wider ones get 90% of the
    // width, capped at the browser maximum and centred. Either way the panel is 88% of the height
    // and centred vertically.
    if (narrow) p = tovui_rect{f.px(kDialogMargin), 0, f.w - f.px(2 * kDialogMargin), f.h * 88 / 100};
    else p = tovui_rect{0, 0, std::min(f.w * 90 / 100, f.px(kBrowserMaxWidth)), f.h * 88 / 100};
    if (!narrow) p.x = (f.w - p.w) / 2;
    p.y = (f.h - p.h) / 2;
    panel_frame(f, p, TOVUI_BORDER);
    const int th = f.row(28);
    f.text(tovui_rect{p.x + f.px(kDialogInset), p.y + f.px(8), p.w - f.px(2 * kDialogInset), th},
              app->prompt_insert ? tovui_tr("Insert Operation") : tovui_tr("Function Browser"), 1, true, 0,
              f.color(TOVUI_TEXT), f.color(TOVUI_PANEL));
    // The function browser fills the panel below the title. in_dialog = true tells it that it is
    // drawn inside the modal.
    draw_funcs_browser(f, app,
                       tovui_rect{p.x + f.px(kDialogInset), p.y + th + f.px(12), p.w - f.px(2 * kDialogInset),
                                  p.h - th - f.px(22)},
                       true);
}

void draw_save_dialog(const tovui_frame& f, quav_app* app) {
    const int ph = f.row(26) + f.row(32) + f.row(30) + f.px(74);
    tovui_rect p = centred_panel(f, f.px(kSaveDialogWidth), ph, kDialogMargin);
    panel_frame(f, p, TOVUI_FOCUS);
    const int th = f.row(26), ty = p.y + f.px(8);
    title_text(f, p, ty, th, tovui_tr("Save Program"));
    const int x0 = p.x + f.px(kDialogInset), iw = p.w - f.px(2 * kDialogInset);
    const int fy = ty + th + f.px(12), fh = f.row(32);
    // The file name under the field is recomputed every frame from save_title with the same
    // sanitizer that commit_save_title_modal uses, so the preview matches the name the file is
    // saved under.
    tovui_draw_input(f.win, f.cr, tovui_rect{x0, fy, iw, fh}, tovui_tr("Program title..."), app->save_title, false,
                     true, hit_id(quav_hit_kind::HIT_SAVE_TITLE_FIELD), 0);
    char name[96], line[160];
    orven_quav_sanitize_filename(app->save_title, name);
    std::snprintf(line, sizeof line, "%s %s", tovui_tr("File name:"), name);
    f.text(tovui_rect{x0, fy + fh + f.px(8), iw, f.px(20)}, line, -2, false, 0,
              f.color(TOVUI_TEXT_MUTED), f.color(TOVUI_PANEL));
    two_buttons(f, app, p, tovui_tr("Save"), quav_hit_kind::HIT_SAVE_CONFIRM, true, false);
}

void draw_confirm_dialog(const tovui_frame& f, quav_app* app) {
    static const char* const kTitles[] = {"Clear Program?", "Delete Program?", "Clear Registers?"};
    static const char* const kMessages[] = {"Remove all steps from the current program?",
                                            "Remove this user .rpn file from disk?",
                                            "Zero all memory registers R00–R19?"};
    // confirm_kind is clamped to 0..2 before it indexes the title and message tables.
    const int k = std::clamp(static_cast<int>(app->confirm_kind), 0, 2);
    const int ph = f.row(24) + f.row(30) + f.px(74);
    // The panel widens for a message that a large text scale makes longer.
    const int pw = std::max(f.px(kConfirmWidth),
                            text_width(f, tovui_tr(kMessages[k]), -1, false) + f.px(2 * kDialogInset + 4));
    tovui_rect p = centred_panel(f, pw, ph, kDialogMargin);
    panel_frame(f, p, TOVUI_DANGER);
    title_text(f, p, p.y + f.px(12), f.row(24), tovui_tr(kTitles[k]));
    f.text(tovui_rect{p.x + f.px(kDialogInset), p.y + f.row(24) + f.px(16), p.w - f.px(2 * kDialogInset),
                         f.px(34)},
              tovui_tr(kMessages[k]), -1, false, 1, f.color(TOVUI_TEXT_MUTED), f.color(TOVUI_PANEL));
    two_buttons(f, app, p, tovui_tr("Confirm"), quav_hit_kind::HIT_CONFIRM_OK, false, true);
}

}  // namespace

// Joins the operation label and the choice text with a dash. The register and label kinds have
// their own texts, and every other kind gets the precision text.
void arg_prompt_title(const char* label, quav_arg_kind kind, char* buf, size_t size) {
    const char* what = kind == quav_arg_kind::ARG_REG     ? tovui_tr("Select Register (00–19)")
                       : kind == quav_arg_kind::ARG_LABEL ? tovui_tr("Select Label (0–9)")
                                                          : tovui_tr("Select Precision (0–9)");
    std::snprintf(buf, size, "%s — %s", label, what);
}

void draw_modal_overlay(const tovui_frame& f, quav_app* app) {
    // All hit areas are dropped before the dialog draws, so only the dialog's controls take clicks
    // while it is open.
    tovui_hits_clear(f.win);
    tovui_color bg = f.color(TOVUI_BG);
    // The whole window is covered with the background colour at 78% opacity. A modal kind not in
    // the switch gets only this dimming.
    bg.a = 0.78;
    cairo_save(f.cr);
    tovui_set_source(f.cr, bg);
    cairo_rectangle(f.cr, 0, 0, f.w, f.h);
    cairo_fill(f.cr);
    cairo_restore(f.cr);
    switch (app->modal) {
        case quav_modal_kind::MODAL_ARG: draw_arg_prompt(f, app); break;
        case quav_modal_kind::MODAL_DISP: draw_disp_dialog(f, app); break;
        case quav_modal_kind::MODAL_FUNCS: draw_browser_dialog(f, app); break;
        case quav_modal_kind::MODAL_SAVE: draw_save_dialog(f, app); break;
        case quav_modal_kind::MODAL_CONFIRM: draw_confirm_dialog(f, app); break;
        default: break;
    }
}

}  // namespace quav
