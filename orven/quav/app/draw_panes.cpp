// The program, registers and statistics, files and function browser panes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "orven/quav/app/draw_common.h"
#include "orven/quav/app/field_wrap.h"
#include "orven/quav/app/layout.h"
#include "orven/quav/core/op_table.h"

namespace quav {

using namespace layout;

namespace {

// Describes one scrollable list for begin_list: which list it is, its nominal row pitch, the most
// rows it may show, how many items it holds, and pointers into the app where the clamped scroll
// offset and the visible row count are written back.
struct list_desc {
    quav_list list;
    int pitch_nominal;
    int cap;
    int total;
    // Read and written: begin_list clamps this offset in place, so the app's stored scroll always
    // stays within the list's current range.
    int* scroll;
    // Written only; begin_list stores the number of rows it decided to show.
    int* rows;
    const char* empty;  // message of an empty list, or nullptr
};

// Geometry for drawing a list's rows: first is the first item on screen (the scroll offset),
// visible the row count, pitch the scaled row height and row_w the row width left after insets and
// any scrollbar.
struct list_frame {
    tovui_rect box;
    int first, visible, pitch, row_w;
};

// Box, visible rows, scroll clamping and scrollbar of one list.
list_frame begin_list(const tovui_frame& f, quav_app* app, tovui_rect band, const list_desc& s) {
    // Draws the list's rounded box and works out how many rows fit, keeping the caller's scroll in
    // range and drawing a scrollbar only when items overflow.
    const tovui_color* c = f.theme->colors;
    tovui_rect box = band;
    // A very short band still gets a box of at least the minimum list height, which may run past
    // the band.
    box.h = std::max(box.h, f.px(kListMinHeight));
    tovui_fill_round(f.cr, box, f.px(kListRadius), c[TOVUI_SURFACE]);
    tovui_stroke_round(f.cr, box, f.px(kListRadius), line_width(f, 1.0), c[TOVUI_BORDER]);
    // The list's enum value minus one indexes list_rects, so the box recorded here is where later
    // input handling can find this list.
    app->list_rects[static_cast<int>(s.list) - 1] = box;
    const int pitch = f.row(s.pitch_nominal);
    // Rows that fit between the top and bottom insets, at least one and at most cap; std::max
    // guards a zero pitch. For example a 300 px box with a 4 px inset and a 24 px pitch gives 292
    // / 24 = 12 rows.
    int visible = std::clamp((box.h - f.px(2 * kListTopInset)) / std::max(1, pitch), 1, s.cap);
    *s.rows = visible;
    int row_w = box.w - f.px(2 * kListInset);
    // When every item fits, the scroll resets to zero and no scrollbar is drawn; otherwise the
    // offset is clamped to 0..total-visible. With 30 items, 12 visible and a stored scroll of 25,
    // it becomes 18, so the last row stays at the bottom.
    if (visible >= s.total) {
        *s.scroll = 0;
    } else {
        *s.scroll = std::clamp(*s.scroll, 0, s.total - visible);
        // Rows give up room on the right so their text never runs under the scrollbar.
        row_w -= f.px(kScrollbarRoom);
        draw_scrollbar(f, box, s.total, visible, *s.scroll);
    }
    // The empty-list message shows only when the list has no items and the caller supplied one.
    if (s.total == 0 && s.empty)
        f.text(box, tovui_tr(s.empty), 0, false, 1, c[TOVUI_TEXT_MUTED], c[TOVUI_SURFACE]);
    // first is the clamped scroll, so the caller's loops start at the first item on screen.
    return {box, *s.scroll, visible, pitch, row_w};
}

// A row's rectangle and its background colour; callers pass the colour on as the text background
// and use it to choose contrasting ink.
struct list_row_area {
    tovui_rect r;
    tovui_color fill;  // what the row's texts lie on
};

// Fills row k of the list and registers its hit.
list_row_area list_row(const tovui_frame& f, quav_app* app, const list_frame& lf, int item,
                       quav_hit_kind hit_kind, int height_less, int radius, bool cursor, tovui_color outline) {
    // item is an absolute list index; subtracting first gives its slot on screen, and height_less
    // trims each row's bottom so neighbouring rows are separated by a gap.
    const tovui_color* c = f.theme->colors;
    const int k = item - lf.first;
    tovui_rect r{lf.box.x + f.px(kListInset), lf.box.y + f.px(kListTopInset) + k * lf.pitch, lf.row_w,
                 lf.pitch - f.px(height_less)};
    // A cursor row's texts all take the fill's one ink (contrast_ink), whatever their size.
    tovui_color fill = item % 2 == 0 ? c[TOVUI_PANE] : c[TOVUI_ROW_ALT];
    // The cursor's accent fill takes precedence over hover; a hovered row is tinted 25% toward the
    // accent only when the hover kind and index both match this row.
    if (cursor) fill = c[TOVUI_ACCENT];
    else if (app->hover_kind == hit_kind && app->hover_index == item) fill = blend_color(fill, c[TOVUI_ACCENT], 0.25);
    tovui_fill_round(f.cr, r, f.px(radius), fill);
    // Only the cursor row is outlined, so an outline colour passed for any other row has no
    // effect.
    if (cursor) tovui_stroke_round(f.cr, r, f.px(radius), 1.0, outline);
    // The hit is registered with the absolute item index, so a click resolves to the item whatever
    // the scroll.
    add_hit(f, r, hit_kind, item);
    return {r, fill};
}

void value_text(const quav_state& m, char* buf, size_t size, double v) {
    // Formats with the model's own display mode and digit count, so register and statistics values
    // follow the user's current display setting.
    format_value(m, m.disp_mode, m.digits, buf, size, v);
}

// Renders one program step as text: number steps, then unknown opcodes, then opcodes with a
// register argument, then with another argument, then with none.
void step_text(const quav_step& s, char* buf, size_t size) {
    if (s.op == quav_opcode::OP_NUM) {
        // A number step shows its stored text when it has any; otherwise its value is formatted
        // with a default state, normal mode and 9 digits, independent of the current display mode.
        if (s.text[0]) std::snprintf(buf, size, "%s", s.text);
        else format_value(quav_state{}, quav_disp_mode::QUAV_NORM, 9, buf, size, s.value);
        return;
    }
    const quav_op_info* info = orven_quav_op_by_code(s.op);
    // Opcodes missing from the op table appear as "NOP" rather than leaving the buffer unset.
    if (!info) std::snprintf(buf, size, "NOP");
    else if (info->arg_kind == quav_arg_kind::ARG_REG) std::snprintf(buf, size, "%s R%02d", info->label, s.arg);
    else if (info->arg_kind != quav_arg_kind::ARG_NONE) std::snprintf(buf, size, "%s %d", info->label, s.arg);
    else std::snprintf(buf, size, "%s", info->label);
}

// Buttons of equal width in one row, the last taking what remains.
void button_row(const tovui_frame& f, quav_app* app, int x, int y, int w, int h, int gap,
                const char* const* labels, const quav_hit_kind* kinds, int n, const bool* primary, const bool* danger) {
    // Each button gets floor((w - (n-1)*gap) / n). For example w = 300, gap = 4 and n = 6 give 46
    // px buttons at offsets 0, 50, 100, 150 and 200, and the last starts at 250 and takes the
    // remaining 50 px.
    const int bw = (w - (n - 1) * gap) / n;
    // One label size is chosen for the whole row, so all the buttons' labels match.
    const int step = row_label_step(f, labels, n, bw);
    for (int i = 0; i < n; ++i) {
        int bx = x + i * (bw + gap);
        int wi = i == n - 1 ? x + w - bx : bw;
        // primary and danger may be null, which styles every button as neither.
        draw_pill_btn(f, app, tovui_rect{bx, y, wi, h}, labels[i], kinds[i], 0, false, primary && primary[i],
                      danger && danger[i], step);
    }
}

}  // namespace

void func_row_label(const quav_op_info& op, char* buf, size_t size) {
    // Tags are indexed by the numeric value of arg_kind; any value above 3 falls back to the empty
    // tag instead of reading past the array.
    static const char* const kArgTags[] = {"", " [R]", " [L]", " [n]"};
    std::snprintf(buf, size, "%s%s", op.label,
                  kArgTags[static_cast<uint32_t>(op.arg_kind) <= 3 ? static_cast<uint32_t>(op.arg_kind) : 0]);
}

void stat_mean_line(char* buf, size_t size, const char* x, const char* y, const char* sx, const char* sy) {
    std::snprintf(buf, size, "x̄=%s  ȳ=%s  sx=%s  sy=%s", x, y, sx, sy);
}

void stat_fit_line(char* buf, size_t size, const char* slope, const char* intercept, const char* r) {
    if (r) std::snprintf(buf, size, "ŷ = %s·x + %s   (r = %s)", slope, intercept, r);
    else std::snprintf(buf, size, "ŷ = %s·x + %s", slope, intercept);
}

// Builds the statistics card's two lines from the model's running sums: means and sample standard
// deviations first, then the least-squares fit and correlation. line2 is cleared first so every
// early return leaves it valid.
void stat_lines(const quav_state& m, char* line1, size_t size1, char* line2, size_t size2) {
    const double n = m.stat_n;
    char a[64], b[64], s3[64], s4[64];
    line2[0] = '\0';
    // With no samples line1 shows only an instruction; a negative count is treated as zero
    // samples.
    if (m.stat_n <= 0) {
        std::snprintf(line1, size1, "%s", tovui_tr("No samples — enter Y ENTER X then Σ+"));
        return;
    }
    value_text(m, a, sizeof a, m.sum_x / n);
    value_text(m, b, sizeof b, m.sum_y / n);
    // One sample gives means only, because the sample deviation divides by n - 1.
    if (m.stat_n == 1) {
        std::snprintf(line1, size1, "x=%s  y=%s", a, b);
        std::snprintf(line2, size2, "%s", tovui_tr("Add 1 more point for SDev & L.R."));
        return;
    }
    // Sample deviation sqrt((Σx² - (Σx)²/n) / (n-1)), clamped at zero so rounding cannot push sqrt
    // below zero. For x = 1, 2, 3: (14 - 36/3) / 2 = 1, so sx = 1.
    value_text(m, s3, sizeof s3, std::sqrt(std::max(0.0, (m.sum_x2 - m.sum_x * m.sum_x / n) / (n - 1))));
    value_text(m, s4, sizeof s4, std::sqrt(std::max(0.0, (m.sum_y2 - m.sum_y * m.sum_y / n) / (n - 1))));
    // line1 is written before a, b and s3 are reused below for the fit, so this order matters.
    stat_mean_line(line1, size1, a, b, s3, s4);
    // d = nΣx² - (Σx)² is n² times the variance of x; it is near zero when all x are equal, which
    // leaves no slope. For x = 1, 2, 3: 3·14 - 36 = 6.
    const double d = n * m.sum_x2 - m.sum_x * m.sum_x;
    if (std::fabs(d) <= 1e-18) {
        std::snprintf(line2, size2, "ŷ: (%s)", tovui_tr("collinear"));
        return;
    }
    // Least-squares slope and intercept. With y = 2, 4, 6: (3·28 - 6·12) / 6 = 2 and (12 - 6·2) /
    // 3 = 0.
    const double slope = (n * m.sum_xy - m.sum_x * m.sum_y) / d;
    const double icpt = (m.sum_y - m.sum_x * slope) / n;
    value_text(m, a, sizeof a, slope);
    value_text(m, b, sizeof b, icpt);
    // e is the matching sum for y; r = (nΣxy - ΣxΣy) / sqrt(d·e), which gives 12 / sqrt(6·24) = 1
    // for the example. When all y are equal, e is not positive and the fit line drops r.
    const double e = n * m.sum_y2 - m.sum_y * m.sum_y;
    if (e > 0) value_text(m, s3, sizeof s3, (n * m.sum_xy - m.sum_x * m.sum_y) / std::sqrt(d * e));
    stat_fit_line(line2, size2, a, b, e > 0 ? s3 : nullptr);
}

stat_text stat_text_layout(const tovui_frame& f, const char* line1, const char* line2, int width) {
    // Both lines in one size, the largest at which each shows every digit;
    // where even the least size is too narrow, they break between fields.
    stat_text st;
    st.step = std::min(fitting_step(f, line1, -2, -5, false, width), fitting_step(f, line2, -2, -5, false, width));
    // Widths are measured at the shared step, so each wrap decision matches the size the lines are
    // drawn at.
    auto measure = [&](const std::string& s) { return text_width(f, s.c_str(), st.step, false); };
    st.first = wrap_fields(line1, width, measure);
    if (line2[0]) st.second = wrap_fields(line2, width, measure);
    // Counts lines beyond the two the card normally holds. A first line wrapped into two plus an
    // unwrapped second line gives 1, and an empty second line can never make the count negative.
    st.extra_lines = std::max(0, static_cast<int>(st.first.size() + st.second.size()) - 2);
    return st;
}

// Draws the program pane from top to bottom: a header, the control buttons, the number-literal
// row, then the step list, with each band's y derived from the one above.
void draw_prgm_pane(const tovui_frame& f, quav_app* app, tovui_rect r) {
    const quav_state& m = app->model;
    const tovui_color* c = f.theme->colors;
    const int hh = f.row(kPaneHeader);
    tovui_fill_round(f.cr, tovui_rect{r.x, r.y, r.w, hh}, f.px(5), c[TOVUI_PANE]);
    char info[48];
    // Shows step count against capacity and the program counter, each step count and PC printed
    // with at least two digits.
    std::snprintf(info, sizeof info, "%02d/%d  PC:%02d", m.step_count, QUAV_MAX_STEPS, m.pc);
    // The info text is measured first so the title's width can leave room for it on the right.
    const int iw = column_for(f, kPaneHeaderInfo, info, -2, true);
    f.text(tovui_rect{r.x + f.px(8), r.y, r.w - iw - f.px(12), hh}, m.title, -1, true, 0,
              c[TOVUI_TEXT], c[TOVUI_PANE]);
    f.text(tovui_rect{r.x + r.w - iw - f.px(6), r.y, iw, hh}, info, -2, true, 2, c[TOVUI_FOCUS],
              c[TOVUI_PANE]);

    int y = r.y + hh + f.px(kBandGap);
    const int bh = f.row(kPrgmButtonRow);
    // While running the first button reads Stop and its style switches from primary to danger (see
    // primary and danger below).
    const char* labels[] = {m.running ? tovui_tr("Stop") : tovui_tr("Run"), tovui_tr("Step"), tovui_tr("+ Op"),
                            tovui_tr("Set PC"), tovui_tr("Del"), tovui_tr("Clear")};
    const quav_hit_kind kinds[] = {quav_hit_kind::HIT_PRGM_RUN,    quav_hit_kind::HIT_PRGM_STEP,
                                   quav_hit_kind::HIT_PRGM_ADD_OP, quav_hit_kind::HIT_PRGM_SET_PC,
                                   quav_hit_kind::HIT_PRGM_DEL,    quav_hit_kind::HIT_PRGM_CLEAR};
    const bool primary[] = {!m.running, false, false, false, false, false};
    const bool danger[] = {m.running, false, false, false, false, false};
    // Wide panes get all six buttons in one row; narrower ones get two rows of three, passing the
    // arrays offset by 3 for the second row.
    if (r.w >= f.px(kPrgmOneRowFromWidth)) {
        button_row(f, app, r.x, y, r.w, bh, f.px(4), labels, kinds, 6, primary, danger);
        y += bh;
    } else {
        button_row(f, app, r.x, y, r.w, bh, f.px(5), labels, kinds, 3, primary, danger);
        y += bh + f.px(5);
        button_row(f, app, r.x, y, r.w, bh, f.px(5), labels + 3, kinds + 3, 3, primary + 3, danger + 3);
        y += bh;
    }
    y += f.px(kBandGap);
    const int fh = f.row(kLiteralRow);
    const char* placeholder = tovui_tr("Number literal (e.g. 3.14)...");
    // A field too narrow beside "+ Num" for its placeholder (caret included,
    // so focus moves nothing) takes the row alone, the button going below.
    int field_w = r.w - f.px(kAddNumWidth) - f.px(kBandGap);
    const bool own_row = tovui_input_width(f.win, f.cr, placeholder, true) > field_w;
    // The field takes the full width, and y advances below it so the "+ Num" button drops to its
    // own line.
    if (own_row) field_w = r.w;
    tovui_draw_input(f.win, f.cr, tovui_rect{r.x, y, field_w, fh}, placeholder, app->num_field, false,
                     app->focus == quav_focus::FOCUS_NUM_FIELD, hit_id(quav_hit_kind::HIT_PRGM_NUM_FIELD), 0);
    if (own_row) y += fh + f.px(kBandGap);
    draw_pill_btn(f, app, tovui_rect{r.x + r.w - f.px(kAddNumWidth), y, f.px(kAddNumWidth), fh},
                  tovui_tr("+ Num"), quav_hit_kind::HIT_PRGM_ADD_NUM, 0, false, true, false);
    y += fh + f.px(kBandGap);

    // One extra row past the last step is the insertion point, except when the program is full.
    // With 5 steps there are 6 rows, and item 5 is the end marker.
    const int total = m.step_count < QUAV_MAX_STEPS ? m.step_count + 1 : QUAV_MAX_STEPS;
    list_desc desc{quav_list::LIST_PRGM, kRowPitch, 24, total, &app->prgm_scroll, &app->prgm_rows, nullptr};
    const list_frame lf = begin_list(f, app, tovui_rect{r.x, y, r.w, r.y + r.h - y}, desc);
    // The step index column is sized from a sample with the marker and two digits, so its width
    // does not vary with the rows on screen.
    const int index_w = column_for(f, kStepIndexColumn, "▶00:", -1, true);
    for (int item = lf.first; item < total && item < lf.first + lf.visible; ++item) {
        const bool cursor = item == app->prgm_cursor;
        // The PC marker appears only on a real step, never on the insertion row, even when pc
        // equals step_count.
        const bool is_pc = item == m.pc && item < m.step_count;
        // The cursor outline uses the focus colour when the cursor sits on the PC step, otherwise
        // the border colour.
        const auto [row, on] = list_row(f, app, lf, item, quav_hit_kind::HIT_PRGM_ROW, 3, 4, cursor,
                                        is_pc ? c[TOVUI_FOCUS] : c[TOVUI_BORDER]);
        // The row past the last step is drawn as a placeholder; with no steps it instead tells how
        // to add one.
        if (item >= m.step_count) {
            const char* text = m.step_count == 0 ? tovui_tr("Program is empty — press + Num or + Op")
                                                 : tovui_tr("[End — Insert Step Here]");
            const int w = row.w - f.px(16);
            f.text(tovui_rect{row.x + f.px(8), row.y, w, row.h}, text, fitting_step(f, text, -1, -3, false, w), false,
                   0, cursor ? contrast_ink(f.theme, on) : c[TOVUI_TEXT_MUTED], on);
            continue;
        }
        char index[32], text[64];
        // The PC step is prefixed with "▶" and the others with a space, so the digits line up,
        // e.g. "▶07:" and " 08:".
        std::snprintf(index, sizeof index, "%s%02d:", is_pc ? "▶" : " ", item);
        f.text(tovui_rect{row.x + f.px(6), row.y, index_w, row.h}, index, -1, is_pc, 0,
                  cursor ? contrast_ink(f.theme, on) : is_pc ? c[TOVUI_FOCUS] : c[TOVUI_TEXT_MUTED], on);
        step_text(m.steps[item], text, sizeof text);
        const int text_x = index_w + f.px(8);
        f.text(tovui_rect{row.x + text_x, row.y, row.w - text_x - f.px(6), row.h}, text, 0,
                  cursor || is_pc, 0, cursor ? contrast_ink(f.theme, on) : c[TOVUI_TEXT], on);
    }
}

// Draws the memory pane: a statistics card whose height grows with wrapped lines, the register
// buttons below it, and then the register list filling the rest.
void draw_mem_pane(const tovui_frame& f, quav_app* app, tovui_rect r) {
    const quav_state& m = app->model;
    const tovui_color* c = f.theme->colors;
    char line1[320] = "", line2[320] = "";
    stat_lines(m, line1, sizeof line1, line2, sizeof line2);
    const int lw = r.w - f.px(16);
    const stat_text st = stat_text_layout(f, line1, line2, lw);
    // Each wrapped line beyond two adds one statistics line height to the card.
    const int ch = f.row(kStatCard) + st.extra_lines * f.px(kStatLine);
    tovui_rect card{r.x, r.y, r.w, ch};
    tovui_fill_round(f.cr, card, f.px(6), c[TOVUI_PANE]);
    tovui_stroke_round(f.cr, card, f.px(6), 1.0, c[TOVUI_BORDER]);
    char title[96];
    std::snprintf(title, sizeof title, "%s (n = %d)", tovui_tr("2-Var Statistics"), m.stat_n);
    f.text(tovui_rect{r.x + f.px(8), r.y + f.px(4), r.w - f.px(16), f.px(20)}, title, -1, true, 0,
              c[TOVUI_FOCUS], c[TOVUI_PANE]);
    // The statistics lines start below the title, each stepping down by the fixed line height.
    int ly = r.y + f.px(24);
    for (const std::string& line : st.first) {
        f.text(tovui_rect{r.x + f.px(8), ly, lw, f.px(kStatLine)}, line.c_str(), st.step, false, 0,
               c[TOVUI_TEXT_LABEL], c[TOVUI_PANE]);
        ly += f.px(kStatLine);
    }
    for (const std::string& line : st.second) {
        f.text(tovui_rect{r.x + f.px(8), ly, lw, f.px(kStatLine)}, line.c_str(), st.step, false, 0,
               c[TOVUI_TEXT_MUTED], c[TOVUI_PANE]);
        ly += f.px(kStatLine);
    }
    const int sbh = f.row(kStatButtonRow);
    const char* stat_labels[] = {"Σ+", "Σ−", tovui_tr("Mean"), tovui_tr("SDev"), tovui_tr("L.R."), "CLΣ"};
    const quav_hit_kind stat_kinds[] = {quav_hit_kind::HIT_STAT_ADD,  quav_hit_kind::HIT_STAT_SUB,
                                        quav_hit_kind::HIT_STAT_MEAN, quav_hit_kind::HIT_STAT_SDEV,
                                        quav_hit_kind::HIT_STAT_LR,   quav_hit_kind::HIT_STAT_CLEAR};
    const bool stat_primary[] = {true, false, false, false, false, false};
    // The statistics buttons are anchored to the card's bottom edge, so the extra wrapped lines
    // push them down along with the card.
    button_row(f, app, r.x + f.px(6), r.y + ch - f.px(5) - sbh, r.w - f.px(12), sbh, f.px(4),
               stat_labels, stat_kinds, 6, stat_primary, nullptr);

    int y = r.y + ch + f.px(kBandGap);
    const int bh = f.row(kRegButtonRow);
    const char* reg_labels[] = {"RCL", "STO", tovui_tr("Copy"), tovui_tr("Zero"), "CLRG"};
    const quav_hit_kind reg_kinds[] = {quav_hit_kind::HIT_REG_RCL, quav_hit_kind::HIT_REG_STO,
                                       quav_hit_kind::HIT_REG_COPY, quav_hit_kind::HIT_REG_ZERO,
                                       quav_hit_kind::HIT_REG_CLEAR_ALL};
    const bool reg_primary[] = {true, false, false, false, false};
    button_row(f, app, r.x, y, r.w, bh, f.px(4), reg_labels, reg_kinds, 5, reg_primary, nullptr);
    y += bh + f.px(kBandGap);

    // The register list has QUAV_REGS items and shows at most 20 rows.
    list_desc desc{quav_list::LIST_REGS, kRowPitch, 20, QUAV_REGS, &app->reg_scroll, &app->reg_rows, nullptr};
    const list_frame lf = begin_list(f, app, tovui_rect{r.x, y, r.w, r.y + r.h - y}, desc);
    for (int item = lf.first; item < QUAV_REGS && item < lf.first + lf.visible; ++item) {
        const bool sel = item == app->reg_sel;
        const auto [row, on] = list_row(f, app, lf, item, quav_hit_kind::HIT_REG_ROW, 3, 4, sel, c[TOVUI_FOCUS]);
        const double v = m.regs[item];
        char name[16], val[96];
        std::snprintf(name, sizeof name, "R%02d", item);
        value_text(m, val, sizeof val, v);
        // Nonzero registers get bold text and stronger colours; zero registers are muted unless
        // selected.
        const bool nonzero = v != 0.0;
        tovui_color name_ink = sel ? contrast_ink(f.theme, on) : nonzero ? c[TOVUI_FOCUS] : c[TOVUI_TEXT_MUTED];
        tovui_color val_ink = sel ? contrast_ink(f.theme, on) : nonzero ? c[TOVUI_TEXT] : c[TOVUI_TEXT_MUTED];
        f.text(tovui_rect{row.x + f.px(8), row.y, f.px(kRegNameColumn), row.h}, name, -1,
                  sel || nonzero, 0, name_ink, on);
        f.text(tovui_rect{row.x + f.px(58), row.y, row.w - f.px(66), row.h}, val, 0, sel || nonzero, 2,
                  val_ink, on);
    }
}

// Draws the files pane: two rows of three action buttons, then the file list, where each row shows
// a title, a USR/SYS badge with its step count, and a second line.
void draw_files_pane(const tovui_frame& f, quav_app* app, tovui_rect r) {
    const tovui_color* c = f.theme->colors;
    const int bh = f.row(kFileButtonRow), gap = f.px(5);
    // cur is null when the cursor is out of range, including when there are no files.
    const quav_file_entry* cur =
        app->file_cursor >= 0 && app->file_cursor < app->file_count ? &app->files[app->file_cursor] : nullptr;
    const char* row1[] = {tovui_tr("Save..."), tovui_tr("Open..."), tovui_tr("Save As...")};
    const quav_hit_kind kinds1[] = {quav_hit_kind::HIT_FILE_SAVE, quav_hit_kind::HIT_FILE_OPEN,
                                    quav_hit_kind::HIT_FILE_SAVE_AS};
    const bool prim1[] = {true, false, false};
    button_row(f, app, r.x, r.y, r.w, bh, gap, row1, kinds1, 3, prim1, nullptr);
    const char* row2[] = {tovui_tr("Load"), tovui_tr("Load & Edit"), tovui_tr("Delete")};
    const quav_hit_kind kinds2[] = {quav_hit_kind::HIT_FILE_LOAD, quav_hit_kind::HIT_FILE_LOAD_EDIT,
                                    quav_hit_kind::HIT_FILE_DELETE};
    // Load is styled primary only when a file is selected, and Delete is styled danger only when
    // the selected file is a user file.
    const bool prim2[] = {cur != nullptr, false, false};
    const bool danger2[] = {false, false, cur && cur->user};
    button_row(f, app, r.x, r.y + bh + gap, r.w, bh, gap, row2, kinds2, 3, prim2, danger2);
    // The list begins below both button rows and the band gap.
    const int y = r.y + 2 * bh + gap + f.px(kBandGap);

    list_desc desc{quav_list::LIST_FILES, kFileRowPitch, 16, app->file_count, &app->file_scroll, &app->file_rows,
                   "No .rpn programs found"};
    const list_frame lf = begin_list(f, app, tovui_rect{r.x, y, r.w, r.y + r.h - y}, desc);
    auto second_line = [&](int item) {
        const quav_file_entry& e = app->files[item];
        // The second line shows the description, or the file name when the description is empty.
        return e.description[0] ? e.description : e.name;
    };
    // One size for the second lines on screen: the largest at which each fits.
    const int line_w = lf.row_w - f.px(16);
    // Starts at the largest step and only shrinks, so one long second line lowers the size for
    // every visible row.
    int line_step = -2;
    for (int item = lf.first; item < app->file_count && item < lf.first + lf.visible; ++item)
        line_step = std::min(line_step, fitting_step(f, second_line(item), -2, -5, false, line_w));
    for (int item = lf.first; item < app->file_count && item < lf.first + lf.visible; ++item) {
        const quav_file_entry& e = app->files[item];
        const bool sel = item == app->file_cursor;
        const auto [row, on] = list_row(f, app, lf, item, quav_hit_kind::HIT_FILE_ROW, 4, 5, sel, c[TOVUI_FOCUS]);
        // The title and badge take the top 52% of the row, and the second line starts at the row's
        // midpoint.
        const int th = row.h * 52 / 100;
        char badge[32];
        // The badge reads, e.g., "USR 12" for a user file with 12 steps or "SYS 12" for any other.
        std::snprintf(badge, sizeof badge, "%s %d", e.user ? "USR" : "SYS", e.step_count);
        const int bw = column_for(f, kFileBadgeColumn, badge, -2, true);
        f.text(tovui_rect{row.x + f.px(8), row.y + f.px(2), row.w - bw - f.px(12), th}, e.title,
                  0, true, 0, sel ? contrast_ink(f.theme, on) : c[TOVUI_TEXT], on);
        f.text(tovui_rect{row.x + row.w - bw - f.px(6), row.y + f.px(2), bw, th}, badge,
                  -2, true, 2, sel ? contrast_ink(f.theme, on) : e.user ? c[TOVUI_FOCUS] : c[TOVUI_COLOR20], on);
        f.text(tovui_rect{row.x + f.px(8), row.y + row.h / 2, line_w, f.px(18)}, second_line(item), line_step,
               false, 0, sel ? contrast_ink(f.theme, on) : c[TOVUI_TEXT_MUTED], on);
    }
}

// Draws the function browser: a search field, seven category chips, a list of operations chosen by
// app->func_list, and action buttons along the bottom. in_dialog adds a Close button.
void draw_funcs_browser(const tovui_frame& f, quav_app* app, tovui_rect r, bool in_dialog) {
    const tovui_color* c = f.theme->colors;
    const int sh = f.row(kSearchRow);
    tovui_draw_input(f.win, f.cr, tovui_rect{r.x, r.y, r.w, sh}, tovui_tr("Search functions or opcodes..."),
                     app->func_search, false, app->focus == quav_focus::FOCUS_FUNC_SEARCH,
                     hit_id(quav_hit_kind::HIT_FUNC_SEARCH), 0);
    const int cy = r.y + sh + f.px(kBandGap), chh = f.row(kChipRow), gap = f.px(4);
    static const char* const kChips[] = {"All", "Trig", "Math", "Stat", "Stk", "Flow", "Mode"};
    // The chips share the width evenly like button_row, and the last chip takes the rounding
    // leftover.
    const int cw = (r.w - 6 * gap) / 7;
    const char* chips[7];
    for (int i = 0; i < 7; ++i) chips[i] = tovui_tr(kChips[i]);
    const int step = row_label_step(f, chips, 7, cw);
    for (int i = 0; i < 7; ++i) {
        int x = r.x + i * (cw + gap);
        int w = i == 6 ? r.x + r.w - x : cw;
        // Chip i carries category i - 1, so "All" is -1 and the other six are 0 to 5; a chip is
        // drawn active when it matches func_category.
        draw_pill_btn(f, app, tovui_rect{x, cy, w, chh}, chips[i], quav_hit_kind::HIT_FUNC_CATEGORY, i - 1,
                      app->func_category == i - 1, false, false, step);
    }
    const int ah = f.row(kFuncActionRow), ay = r.y + r.h - ah, agap = f.px(6);
    if (in_dialog) {
        const char* labels[] = {tovui_tr("Exec"), tovui_tr("+ Prgm"), tovui_tr("Close")};
        const quav_hit_kind kinds[] = {quav_hit_kind::HIT_FUNC_EXEC, quav_hit_kind::HIT_FUNC_ADD,
                                       quav_hit_kind::HIT_FUNC_CLOSE};
        // In the dialog, "+ Prgm" is styled primary when prompt_insert is set and Exec otherwise.
        const bool prim[] = {!app->prompt_insert, app->prompt_insert, false};
        button_row(f, app, r.x, ay, r.w, ah, agap, labels, kinds, 3, prim, nullptr);
    } else {
        const char* labels[] = {tovui_tr("Exec"), tovui_tr("+ Prgm")};
        const quav_hit_kind kinds[] = {quav_hit_kind::HIT_FUNC_EXEC, quav_hit_kind::HIT_FUNC_ADD};
        const bool prim[] = {true, false};
        button_row(f, app, r.x, ay, r.w, ah, agap, labels, kinds, 2, prim, nullptr);
    }
    const int ly = cy + chh + f.px(kBandGap);
    auto op_label = [&](int item, char* buf, size_t size) {
        // func_list maps list positions to indices into the op table.
        func_row_label(ORVEN_QUAV_OP_TABLE[app->func_list[item]], buf, size);
    };
    auto op_desc = [&](int item) { return tovui_tr(ORVEN_QUAV_OP_TABLE[app->func_list[item]].desc); };
    // A row holds label and description side by side while every listed
    // description fits beside its own label at the least size; else every
    // row puts the description under its label, the whole row wide. Measuring
    // the whole list is kept for the frames that follow until the list or
    // the row width changes.
    const int row_room = r.w - f.px(2 * kListInset) - f.px(kScrollbarRoom);
    // The measurement reruns only when the row room differs from the stored value.
    if (app->func_stack_room != row_room) {
        app->func_stack_room = row_room;
        app->func_stacked = false;
        // The loop stops at the first description that does not fit beside its label at step -3,
        // since one is enough to stack every row.
        for (int item = 0; item < app->func_count && !app->func_stacked; ++item) {
            char label[48];
            op_label(item, label, sizeof label);
            const int room = row_room - column_for(f, kFuncLabelColumn, label, -1, true) - f.px(12);
            app->func_stacked = text_width(f, op_desc(item), -3, false) > room;
        }
    }
    const bool stacked = app->func_stacked;
    // Stacked rows use the taller two-line pitch of the file list.
    list_desc desc{quav_list::LIST_FUNCS, stacked ? kFileRowPitch : kRowPitch, 24, app->func_count,
                   &app->func_scroll, &app->func_rows, "No matching functions"};
    const list_frame lf = begin_list(f, app, tovui_rect{r.x, ly, r.w, ay - f.px(kBandGap) - ly}, desc);
    // One label column for the rows on screen, wide enough for the widest.
    int label_w = f.px(kFuncLabelColumn);
    for (int item = lf.first; item < app->func_count && item < lf.first + lf.visible; ++item) {
        char label[48];
        op_label(item, label, sizeof label);
        label_w = std::max(label_w, column_for(f, kFuncLabelColumn, label, -1, true));
    }
    // One size for the descriptions on screen: the largest at which each fits.
    const int desc_x = stacked ? f.px(6) : label_w + f.px(6), desc_w = lf.row_w - desc_x - f.px(6);
    // Description size ranges from -1 down to -3, the smallest of the visible rows' fitting steps.
    int desc_step = -1;
    for (int item = lf.first; item < app->func_count && item < lf.first + lf.visible; ++item)
        desc_step = std::min(desc_step, fitting_step(f, op_desc(item), -1, -3, false, desc_w));
    for (int item = lf.first; item < app->func_count && item < lf.first + lf.visible; ++item) {
        const bool sel = item == app->func_cursor;
        const auto [row, on] = list_row(f, app, lf, item, quav_hit_kind::HIT_FUNC_ROW, stacked ? 4 : 3,
                                        stacked ? 5 : 4, sel, c[TOVUI_FOCUS]);
        char label[48];
        op_label(item, label, sizeof label);
        const tovui_color desc_ink = sel ? contrast_ink(f.theme, on) : c[TOVUI_TEXT_LABEL];
        const tovui_color label_ink = sel ? contrast_ink(f.theme, on) : c[TOVUI_FOCUS];
        if (stacked) {
            // Stacked rows put the label in the top 52% and the description from the midpoint
            // down, both starting at the left inset.
            const int th = row.h * 52 / 100;
            f.text(tovui_rect{row.x + f.px(6), row.y + f.px(2), desc_w, th}, label, -1, true, 0, label_ink, on);
            f.text(tovui_rect{row.x + desc_x, row.y + row.h / 2, desc_w, f.px(18)}, op_desc(item), desc_step,
                   false, 0, desc_ink, on);
            continue;
        }
        f.text(tovui_rect{row.x + f.px(6), row.y, label_w, row.h}, label, -1, true, 0, label_ink, on);
        f.text(tovui_rect{row.x + desc_x, row.y, desc_w, row.h}, op_desc(item), desc_step, false, 0, desc_ink, on);
    }
}

}  // namespace quav
