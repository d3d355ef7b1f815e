/*
 * Computes the window's smallest size by measuring, with the frame's own widget and text widths,
 * the widest text each part could ever show, not only what it shows now. The width is the largest
 * of the header, the backend row, the status line and the two columns, each of the last three with
 * both side margins added. Both columns take the wider column's need, because the window gives
 * each of them half its inner width. The height stacks the same fixed rows as the drawing on top
 * of the taller column, each column's list holding min_list_rows rows.
 */
#include "orven/kbd/app/min_size.h"

#include <algorithm>
#include <string>
#include <vector>

#include "orven/kbd/app/layout.h"
#include "orven/kbd/app/window_texts.h"
#include "orven/kbd/core/catalogue.h"

namespace kbd {
namespace {

namespace L = layout;
using frame = tovui_frame;

int widest(const frame& f, const std::vector<std::string>& texts, int size_step, bool bold) {
    int width = 0;
    for (const std::string& text : texts) {
        width = std::max(width, tovui_text_width(f.cr, f.theme, text.c_str(), size_step, bold));
    }
    return width;
}

int widest_button(const frame& f, const std::array<const char*, 3>& labels, bool primary) {
    int width = 0;
    for (const char* label : labels) width = std::max(width, tovui_button_width(f.win, f.cr, label, primary));
    return width;
}

// Codes as the window shows them, in config order.
std::vector<std::string> configured_codes(const kbd_app& app) {
    std::vector<std::string> codes;
    for (const std::string& layout : app.config.layouts) codes.push_back(shown_code(app, layout));
    return codes;
}

// The header with the widest subtitle the backend and the active layout can give it.
int header_need(const kbd_app& app, const frame& f) {
    std::vector<std::string> codes = configured_codes(app);
    // "US" is the header's code when the active index falls outside the list, so it is measured
    // too.
    codes.push_back("US");
    int need = 0;
    // Both backends are tried, because the subtitle's prefix follows the backend, which can change
    // while the window is open.
    for (bool fcitx5 : {false, true}) {
        for (const std::string& code : codes) {
            const std::string subtitle = header_subtitle(fcitx5, code);
            need = std::max(need, tovui_header_width(f.win, f.cr, window_title(), subtitle.c_str()));
        }
    }
    return need;
}

// Three equal choices and the switch button, with three gaps.
int backend_row_need(const frame& f) {
    // Matches the drawing: one gap before the switch and two between the three equal choice
    // buttons, each of which must fit the widest label.
    return switch_px(f.win, f.cr) + 3 * f.px(L::gap) + 3 * widest_button(f, backend_labels(), false);
}

// Each configured row whole as the active one (bold, beside the marker), so
// that switching never cuts it.
int active_column_need(const kbd_app& app, const frame& f) {
    std::vector<std::string> headings, labels;
    // The heading is measured for every count from 1 to max_layouts, so adding or removing a
    // layout never cuts it.
    for (int count = 1; count <= static_cast<int>(max_layouts); ++count) headings.push_back(active_heading(count));
    for (const std::string& layout : app.config.layouts) labels.push_back(active_label(app, layout));
    const int code_w = code_column_px(f.cr, f.theme, f.px(L::code_min_w), configured_codes(app));
    // The row mirrors the active list's drawing: insets, code column, bold label, then the
    // marker's room.
    const int row = f.px(2 * L::row_inset_x) + f.px(L::code_inset) + code_w + f.px(L::label_after_code) +
                    widest(f, labels, 0, true) + marker_px(f.win, f.cr) + f.px(L::marker_inset);
    const int buttons = 2 * f.px(L::gap) + 3 * widest_button(f, active_button_labels(), false);
    return std::max({widest(f, headings, L::small_step, true), widest(f, {active_hint()}, L::hint_step, false), row,
                     buttons});
}

// The built-in entries whole beside the widest code of the whole catalogue.
int catalogue_column_need(const kbd_app& app, const frame& f) {
    std::vector<std::string> codes, names;
    // The code column is sized over the whole catalogue, not only the visible rows. Only the
    // preset names are measured, without the native name, which the row drops when it has no room.
    for (const kbd_catalog_item& item : app.catalog) codes.push_back(upper_code(item.code));
    for (const kbd_preset& preset : ORVEN_KBD_PRESETS) names.push_back(tovui_tr(preset.name));
    const int code_w = code_column_px(f.cr, f.theme, f.px(L::code_min_w), codes);
    const int row = f.px(2 * L::row_inset_x) + f.px(L::code_inset) + code_w + f.px(L::label_after_code) +
                    widest(f, names, 0, false) + f.px(L::code_inset);
    const int gap = f.px(L::gap), narrower = f.px(L::add_narrower);
    // Add gets half the column minus add_narrower, and Apply the rest, so each need is doubled
    // back to a column width. For example, with gap 8, an Add width of 60 and narrower 4, the
    // column is 8 + 2 * 64 = 136, and Add's drawn width is (136 - 8) / 2 - 4 = 60.
    const int add = gap + 2 * (tovui_button_width(f.win, f.cr, add_label(), false) + narrower);
    const int apply = gap + 2 * (tovui_button_width(f.win, f.cr, apply_label(), true) - narrower);
    return std::max({widest(f, {catalogue_heading()}, L::small_step, true),
                     tovui_input_width(f.win, f.cr, search_placeholder(), true),
                     widest(f, {no_match_text()}, 0, false), row, add, apply});
}

int status_need(const frame& f) {
    const std::array<const char*, 3> texts = status_texts();
    // All three texts are measured, since the fcitx5 state can change while the window is open.
    return widest(f, {texts.begin(), texts.end()}, L::small_step, false);
}

// The active column is heading, box, and hint with a hint_above_buttons space on each side. The
// catalogue column is heading, search field, and box with a search_below space on each side.
int columns_height(const frame& f) {
    const int box = f.px(L::box_inner_h) + L::min_list_rows * f.row(L::list_row_h);
    const int top = f.px(L::heading_h) + f.px(L::heading_below);
    const int active = top + box + 2 * f.px(L::hint_above_buttons) + f.px(L::hint_h);
    const int catalogue = top + f.row(L::search_h) + box + 2 * f.px(L::search_below);
    return std::max(active, catalogue);
}

}  // namespace

window_size min_window_size(const kbd_app& app, const tovui_frame& f) {
    const int margins = 2 * f.px(L::margin);
    // One gap between the two columns plus twice the wider need, since on_draw gives the left
    // column (inner - gap) / 2 and the right one the rest.
    const int columns = f.px(L::gap) + 2 * std::max(active_column_need(app, f), catalogue_column_need(app, f));
    const int w = std::max({header_need(app, f), margins + backend_row_need(f), margins + status_need(f),
                            margins + columns});
    // The same vertical stack as on_draw: header, top and bottom margins, backend row, status,
    // gap, columns and button row.
    const int h = f.px(L::header_h) + 2 * f.px(L::margin) + f.row(L::backend_row_h) + f.px(L::status_above) +
                  f.px(L::status_h) + f.px(L::gap) + columns_height(f) + f.row(L::button_row_h);
    return {w, h};
}

}  // namespace kbd
