#include "orven/quav/app/window_size.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "orven/quav/app/draw_common.h"
#include "orven/quav/app/field_wrap.h"
#include "orven/quav/app/layout.h"
#include "orven/quav/core/number_format.h"
#include "orven/quav/core/op_table.h"

namespace quav {

using namespace layout;

namespace {

// Each rule below mirrors the drawing's own arithmetic for one place, so a
// size passes exactly when that place shows its texts whole.

int widest(const tovui_frame& f, std::initializer_list<const char*> texts, int step, bool bold) {
    int w = 0;
    for (const char* t : texts) w = std::max(w, text_width(f, tovui_tr(t), step, bold));
    return w;
}

// A focused text field's width that shows its placeholder whole.
int field_width(const tovui_frame& f, const char* placeholder) {
    return tovui_input_width(f.win, f.cr, tovui_tr(placeholder), true);
}

// The widest label of a button row, at the smallest step a row steps down to.
int widest_button_label(const tovui_frame& f, std::initializer_list<const char*> labels) {
    return widest(f, labels, -3, true);
}

// A row of n buttons `w` wide, `gap` apart, holds labels `label_w` wide.
bool row_holds(const tovui_frame& f, int w, int n, int gap, int label_w) {
    return (w - (n - 1) * gap) / n - f.px(2 * kButtonTextInset) >= label_w;
}

// A number as wide as the display shows one without an exponent.
void wide_number(char* buf, size_t size) {
    orven_quav_format_number(quav_disp_mode::QUAV_NORM, 4, buf, size, -1.23456789012);
}

// The statistics card's lines with no sample, one, and more with the widest
// numbers, as the drawing makes them.
struct stat_case {
    std::string first, second;
};

std::vector<stat_case> stat_cases() {
    quav_state st{};
    st.disp_mode = quav_disp_mode::QUAV_NORM;
    st.digits = 4;
    std::vector<stat_case> out;
    char v[64], line1[320], line2[320];
    wide_number(v, sizeof v);
    st.sum_x = st.sum_y = -1.23456789012;  // one sample: the point itself
    for (int n : {0, 1}) {
        st.stat_n = n;
        stat_lines(st, line1, sizeof line1, line2, sizeof line2);
        out.push_back({line1, line2});
    }
    stat_mean_line(line1, sizeof line1, v, v, v + 1, v + 1);  // deviations are never negative
    stat_fit_line(line2, sizeof line2, v, v, v);
    out.push_back({line1, line2});
    return out;
}

// Widths, device px, of the texts each place must hold (a text field's: the
// field's own, caret included).
struct measures {
    int tab, key, prgm_button, literal, end_row, stat_title, stat_line, stat_button, reg_button, reg_value;
    int file_button, file_empty, arg_title, arg_cell, disp_mode, disp_title, digits_label, save_title, save_field;
    int two_buttons, confirm_title, confirm_message, browser_title, search, chip, action, func_label, func_desc;
};

measures measure(const tovui_frame& f) {
    measures m{};
    m.tab = widest_button_label(f, {"Calc", "Prgm", "Mem", "Files"});
    for (int i = 0; i < QUAV_KEYS; ++i)
        for (int s = 0; s < 3; ++s)
            if (KEYPAD[i][s].kind != quav_key_kind::KEY_NONE)
                m.key = std::max(m.key, text_width(f, key_label(KEYPAD[i][s]), key_label_step(i), true));
    m.prgm_button = widest_button_label(f, {"Run", "Stop", "Step", "+ Op", "Set PC", "Del", "Clear"});
    m.literal = field_width(f, "Number literal (e.g. 3.14)...");
    m.end_row = widest(f, {"Program is empty — press + Num or + Op", "[End — Insert Step Here]"}, -1, false);
    char title[96];
    std::snprintf(title, sizeof title, "%s (n = %d)", tovui_tr("2-Var Statistics"), 9999);
    m.stat_title = text_width(f, title, -1, true);
    char v[64];
    wide_number(v, sizeof v);
    // Lines too wide for the card break between words at the least size, so
    // only the widest word bounds the width (the extra lines cost height).
    for (const stat_case& sc : stat_cases())
        for (const std::string& line : {sc.first, sc.second})
            for (const std::string& word : wrap_fields(line, 0, [&](const std::string& t) {
                     return text_width(f, t.c_str(), -5, false);
                 }))
                m.stat_line = std::max(m.stat_line, text_width(f, word.c_str(), -5, false));
    m.stat_button = widest_button_label(f, {"Σ+", "Σ−", "Mean", "SDev", "L.R.", "CLΣ"});
    m.reg_button = widest_button_label(f, {"RCL", "STO", "Copy", "Zero", "CLRG"});
    m.reg_value = text_width(f, v, 0, true);
    m.file_button = widest_button_label(f, {"Save...", "Open...", "Save As...", "Load", "Load & Edit", "Delete"});
    m.file_empty = widest(f, {"No .rpn programs found"}, 0, false);
    for (const quav_op_info& op : ORVEN_QUAV_OP_TABLE) {
        if (op.arg_kind == quav_arg_kind::ARG_NONE) continue;
        arg_prompt_title(op.label, op.arg_kind, title, sizeof title);
        m.arg_title = std::max(m.arg_title, text_width(f, title, 0, true));
    }
    m.arg_cell = widest_button_label(f, {"R00", "R19"});
    m.disp_mode = widest_button_label(f, {"NORM", "FIX", "SCI", "ENG"});
    m.disp_title = widest(f, {"Display Format"}, 0, true);
    m.digits_label = widest(f, {"Decimal Digits"}, -2, false);
    m.save_title = widest(f, {"Save Program"}, 0, true);
    m.save_field = field_width(f, "Program title...");
    m.two_buttons = widest_button_label(f, {"Cancel", "Save", "Confirm", "Close"});
    m.confirm_title = widest(f, {"Clear Program?", "Delete Program?", "Clear Registers?"}, 0, true);
    m.confirm_message = widest(f, {"Remove all steps from the current program?", "Remove this user .rpn file from disk?",
                                   "Zero all memory registers R00–R19?"}, -1, false);
    m.browser_title = widest(f, {"Function Browser", "Insert Operation"}, 1, true);
    m.search = field_width(f, "Search functions or opcodes...");
    m.chip = widest_button_label(f, {"All", "Trig", "Math", "Stat", "Stk", "Flow", "Mode"});
    m.action = widest_button_label(f, {"Exec", "+ Prgm", "Close"});
    for (const quav_op_info& op : ORVEN_QUAV_OP_TABLE) {
        char label[48];
        func_row_label(op, label, sizeof label);
        m.func_label = std::max(m.func_label, text_width(f, label, -1, true));
        m.func_desc = std::max(m.func_desc, text_width(f, tovui_tr(op.desc), -3, false));
    }
    return m;
}

// Height a line of text at a size step needs to show whole, tall glyphs
// such as ∛ included.
int line_height(const tovui_frame& f, int step) {
    return static_cast<int>(std::lround(tovui_text_px(f.theme, step) * 1.25));
}

// The compact layout's panes and the dialogs, across a window `W` wide.
bool width_fits(const tovui_frame& f, const measures& m, int W) {
    const int pw = W - 2 * f.px(kMargin);
    const int inset2 = f.px(2 * kButtonTextInset);
    if (!row_holds(f, pw, 4, f.px(kTabGap), m.tab)) return false;
    // Keypad: the narrowest key's main label (the wider gap is the worse case).
    const int g = f.px(kKeyGap);
    if ((pw + g) / 5 - g - 1 - 6 < m.key) return false;
    // Program pane.
    const bool one_row = pw >= f.px(kPrgmOneRowFromWidth);
    if (!(one_row ? row_holds(f, pw, 6, f.px(4), m.prgm_button) : row_holds(f, pw, 3, f.px(5), m.prgm_button)))
        return false;
    if (pw - f.px(kAddNumWidth) - f.px(kBandGap) < m.literal) return false;
    const int row_w = pw - f.px(2 * kListInset) - f.px(kScrollbarRoom);
    if (row_w - f.px(16) < m.end_row) return false;
    // Registers and statistics.
    if (pw - f.px(16) < std::max(m.stat_title, m.stat_line)) return false;
    if (!row_holds(f, pw - f.px(12), 6, f.px(4), m.stat_button)) return false;
    if (!row_holds(f, pw, 5, f.px(4), m.reg_button)) return false;
    if (row_w - f.px(66) < m.reg_value) return false;
    // Files.
    if (!row_holds(f, pw, 3, f.px(5), m.file_button) || pw < m.file_empty) return false;
    // Dialogs, each panel kept within the window as the drawing keeps it.
    const int inner = f.px(2 * kDialogInset);
    const int arg_iw = W - 2 * f.px(kPromptMargin) - inner;
    const int arg_cells_iw = std::min(f.px(kPromptWidth), arg_iw);
    if (arg_iw < m.arg_title + f.px(4) || (arg_cells_iw - 4 * f.px(5)) / 5 - inset2 < m.arg_cell)
        return false;
    const int disp_iw = std::min(f.px(kDispDialogWidth), W - 2 * f.px(kDialogMargin)) - inner;
    if (disp_iw < std::max(m.disp_title, m.digits_label) || !row_holds(f, disp_iw, 4, f.px(6), m.disp_mode))
        return false;
    const int save_iw = std::min(f.px(kSaveDialogWidth), W - 2 * f.px(kDialogMargin)) - inner;
    if (save_iw < m.save_title || save_iw < m.save_field ||
        !row_holds(f, save_iw, 2, f.px(8), m.two_buttons))
        return false;
    const int confirm_iw = W - 2 * f.px(kDialogMargin) - inner;
    if (confirm_iw < std::max(m.confirm_title, m.confirm_message + f.px(4))) return false;
    const int bw = W < f.px(kBrowserNarrowBelow) ? W - 2 * f.px(kDialogMargin)
                                                  : std::min(W * 90 / 100, f.px(kBrowserMaxWidth));
    const int biw = bw - inner;
    if (biw < m.browser_title || biw < m.search || !row_holds(f, biw, 7, f.px(4), m.chip) ||
        !row_holds(f, biw, 3, f.px(6), m.action))
        return false;
    const int label_w = std::max(f.px(kFuncLabelColumn), m.func_label + f.px(6));
    const int func_row_w = biw - f.px(2 * kListInset) - f.px(kScrollbarRoom);
    return func_row_w - label_w - f.px(12) >= m.func_desc;
}

// A list band shows at least one whole row inside its box.
int list_band(const tovui_frame& f, int pitch) {
    return std::max(f.px(kListMinHeight), pitch + f.px(2 * kListTopInset));
}

// Lines the statistics card needs beyond its usual two in a pane `pane_w` wide.
int stat_extra_lines(const tovui_frame& f, int pane_w) {
    int extra = 0;
    for (const stat_case& sc : stat_cases()) {
        const stat_text st = stat_text_layout(f, sc.first.c_str(), sc.second.c_str(), pane_w - f.px(16));
        extra = std::max(extra, st.extra_lines);
    }
    return extra;
}

bool height_fits(const tovui_frame& f, int W, int H, int stat_extra) {
    const int H_logical = logical(f.win, H);
    const int tb = f.px(small_toolbar(H_logical) ? kToolbarHeightSmall : kToolbarHeight);
    const int J = H - f.px(kBodyTop) - tb - f.px(kMargin);
    const int pane_h = J - f.row(kTabRow) - f.px(kBelowTabs);
    // Calculator: the LCD, then seven rows of keys each tall enough for its label.
    int lh = f.px(H_logical <= kShortLcdUpTo || pane_h < f.px(kLcdTallMinRect) ? kLcdShort : kLcdTall);
    const int third = pane_h * kLcdPercent / 100;
    if (third < lh && third >= f.px(kLcdMin)) lh = third;
    const int g = f.px(kKeyGap), KH = pane_h - lh - f.px(kKeypadTop);
    if (KH < f.px(kKeypadMinHeight) || (KH + g) / 7 - g - 1 - 2 < line_height(f, 1)) return false;
    // Program, registers, files.
    const int pw = W - 2 * f.px(kMargin);
    const int buttons = pw >= f.px(kPrgmOneRowFromWidth) ? f.row(kPrgmButtonRow) : 2 * f.row(kPrgmButtonRow) + f.px(5);
    const int gap = f.px(kBandGap);
    const int prgm = f.row(kPaneHeader) + gap + buttons + gap + f.row(kLiteralRow) + gap + list_band(f, f.row(kRowPitch));
    const int card = f.row(kStatCard) + stat_extra * f.px(kStatLine);
    const int mem = card + gap + f.row(kRegButtonRow) + gap + list_band(f, f.row(kRowPitch));
    const int files = 2 * f.row(kFileButtonRow) + f.px(5) + gap + list_band(f, f.row(kFileRowPitch));
    if (pane_h < std::max({prgm, mem, files})) return false;
    // Dialogs at their full height.
    const int margins = 2 * f.px(kDialogMargin);
    if (H < f.px(kPromptRegHeight) + 2 * f.px(kPromptMargin)) return false;
    if (H < f.row(26) + f.row(30) + f.px(18) + 3 * f.row(28) + f.px(74) + margins) return false;
    if (H < f.row(26) + f.row(32) + f.row(30) + f.px(74) + margins) return false;
    if (H < f.row(24) + f.row(30) + f.px(74) + margins) return false;
    const int browser = H * 88 / 100 - f.row(28) - f.px(22);
    return browser >= f.row(kSearchRow) + gap + f.row(kChipRow) + gap + list_band(f, f.row(kRowPitch)) + gap +
                          f.row(kFuncActionRow);
}

}  // namespace

void min_window_size(tovui_window* win, int* w, int* h) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    const tovui_frame f = tovui_frame::of(win, cr, 0, 0);
    const measures m = measure(f);
    int sw = 0, sh = 0;
    tovui_screen_size(win, &sw, &sh);
    const int limit = std::max({sw, sh, 4096});
    int W = 1;
    while (W < limit && !width_fits(f, m, W)) ++W;
    const int stat_extra = stat_extra_lines(f, W - 2 * f.px(kMargin));
    int H = 1;
    while (H < limit && !height_fits(f, W, H, stat_extra)) ++H;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    *w = W;
    *h = H;
}

void apply_window_sizes(quav_app* app, bool at_start) {
    int w = 0, h = 0;
    min_window_size(app->win, &w, &h);
    tovui_set_min_size(app->win, w, h);
    if (!at_start) return;
    const double scale = std::max(1.0, tovui_theme(app->win)->text_scale);
    tovui_resize(app->win, std::max(w, static_cast<int>(std::lround(kWindowWidth * scale))),
                 std::max(h, static_cast<int>(std::lround(kWindowHeight * scale))));
}

}  // namespace quav
