/*
 * Draws the keyboard manager's window and keeps it current. on_draw lays it out from top to
 * bottom: header, backend row, fcitx5 status, then the active list and the catalogue side by side
 * above a shared row of buttons. Each clickable row and button gets a hit area with an id and an
 * index, which the key and pointer handlers answer. Drawing also writes back into the app: scroll
 * positions are clamped, the catalogue scrolls to a newly selected row and records how many rows
 * fit, and the minimum size is recomputed when stale. A one-second timer polls the runtime state
 * and redraws only when something shown has changed.
 */
#include "orven/kbd/app/window.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "orven/kbd/app/input.h"
#include "orven/kbd/app/layout.h"
#include "orven/kbd/app/min_size.h"
#include "orven/kbd/app/window_texts.h"
#include "orven/kbd/core/backend_state.h"
#include "orven/kbd/core/catalogue.h"
#include "orven/plat/locale.h"
#include "tovui/frame.h"

namespace kbd {
namespace {

namespace L = layout;
using frame = tovui_frame;

// Any choice but XKB counts as fcitx5, but only when fcitx5 is installed. The status line and the
// apply step use the same rule.
bool shows_fcitx5(const kbd_app& app) {
    return app.config.backend != kbd_backend_choice::BACKEND_XKB && app.fcitx5_installed;
}

void draw_header(const kbd_app& app, const frame& f) {
    const int index = app.active_index;
    // The active index can be negative or past the list. The header then shows "US", the same
    // fallback that the minimum size measures.
    const bool listed = index >= 0 && index < app.config.count();
    const std::string code = listed ? shown_code(app, app.config.layouts[static_cast<size_t>(index)]) : "US";
    const std::string subtitle = header_subtitle(shows_fcitx5(app), code);
    tovui_draw_header(f.win, f.cr, nullptr, window_title(), subtitle.c_str());
}

// The rounded box a list is drawn in.
void draw_list_box(const frame& f, tovui_rect box) {
    tovui_fill_round(f.cr, box, f.px(L::box_radius), f.color(TOVUI_SURFACE));
    // The border is drawn thicker from text scale 1.5 upward.
    const double width = f.theme->text_scale >= 1.5 ? 1.5 : 1.0;
    tovui_stroke_round(f.cr, box, f.px(L::box_radius), width, f.color(TOVUI_BORDER));
}

int visible_rows(const frame& f, tovui_rect box, int row_h) {
    // At least one row, even in a box too short for any, so scroll clamping never works with zero.
    // For example, a box of 200 with an inner height of 16 and rows of 30 gives 184 / 30 = 6.
    return std::max(1, (box.h - f.px(L::box_inner_h)) / row_h);
}

tovui_rect row_rect(const frame& f, tovui_rect box, int position, int row_h) {
    // position counts from the first shown row. Rows are row_h apart but drawn row_shrink shorter,
    // which leaves a gap between them.
    return {box.x + f.px(L::row_inset_x), box.y + f.px(L::row_inset_y) + position * row_h,
            box.w - f.px(2 * L::row_inset_x), row_h - f.px(L::row_shrink)};
}

// Fills a list row; the slot it is filled with, which its texts are drawn on.
int fill_row(const frame& f, tovui_rect rect, bool selected, int stripe) {
    // Unselected rows alternate by the parity of stripe. The active list passes the list index and
    // the catalogue passes the screen position, so only the catalogue's stripes stay fixed while
    // it scrolls.
    const int slot = selected ? TOVUI_ACCENT : stripe % 2 == 0 ? TOVUI_PANE : TOVUI_ROW_ALT;
    tovui_fill_round(f.cr, rect, f.px(L::row_radius), f.color(slot));
    return slot;
}

tovui_rect code_rect(const frame& f, tovui_rect row, int code_w) {
    return {row.x + f.px(L::code_inset), row.y, code_w, row.h};
}

// A row text's ink: on a selected row the selection's one ink, whatever the text.
tovui_color row_ink(const frame& f, bool selected, int ink_slot, int fill) {
    // On a selected row the ink is derived from the fill colour, so every text on it reads against
    // the accent.
    return selected ? f.fill_ink(f.color(fill)) : f.color(ink_slot);
}

void draw_code(const frame& f, tovui_rect rect, const std::string& code, bool selected, int ink, int fill) {
    f.text(rect, code.c_str(), L::code_step, L::code_bold, 0, row_ink(f, selected, ink, fill), f.color(fill));
}

int code_width(const frame& f, const std::vector<std::string>& codes) {
    // The widest of the given codes, but never narrower than code_min_w.
    return code_column_px(f.cr, f.theme, f.px(L::code_min_w), codes);
}

void draw_heading(const frame& f, tovui_rect column, const char* text) {
    f.text({column.x, column.y, column.w, f.px(L::heading_h)}, text, L::small_step, true, 0, TOVUI_TEXT, TOVUI_BG);
}

void draw_active_list(kbd_app& app, const frame& f, tovui_rect column, int buttons_top) {
    const int count = app.config.count();
    draw_heading(f, column, active_heading(count).c_str());

    const int hint_h = f.px(L::hint_h);
    // The hint sits just above the buttons, and the list box fills the space from below the
    // heading down to the hint.
    const tovui_rect hint{column.x, buttons_top - f.px(L::hint_above_buttons) - hint_h, column.w, hint_h};
    f.text(hint, active_hint(), L::hint_step, false, 0, TOVUI_TEXT_MUTED, TOVUI_BG);

    const int box_top = column.y + f.px(L::heading_h) + f.px(L::heading_below);
    const tovui_rect box{column.x, box_top, column.w, hint.y - f.px(L::hint_above_buttons) - box_top};
    draw_list_box(f, box);

    const int row_h = f.row(L::list_row_h);
    const int visible = visible_rows(f, box, row_h);
    // The clamp keeps the last page full. With 7 layouts and 5 visible rows, the scroll stays
    // within 0 to 2, and with fewer layouts than rows it is 0. The value is written back so that
    // later scrolling starts from a valid value.
    app.active_scroll = std::clamp(app.active_scroll, 0, std::max(0, count - visible));
    const int end = std::min(count, app.active_scroll + visible);
    // The code column is measured over the visible rows only, so its width can change as the list
    // scrolls.
    std::vector<std::string> codes;
    for (int i = app.active_scroll; i < end; ++i) {
        codes.push_back(shown_code(app, app.config.layouts[static_cast<size_t>(i)]));
    }
    const int code_w = code_width(f, codes);
    for (int i = app.active_scroll; i < end; ++i) {
        const std::string& layout = app.config.layouts[static_cast<size_t>(i)];
        const tovui_rect rect = row_rect(f, box, i - app.active_scroll, row_h);
        // Selection and the active layout are tracked separately, so a row can be either, both or
        // neither.
        const bool selected = i == app.active_sel;
        const bool active = i == app.active_index;
        const int fill = fill_row(f, rect, selected, i);

        const tovui_rect code = code_rect(f, rect, code_w);
        draw_code(f, code, codes[static_cast<size_t>(i - app.active_scroll)], selected, TOVUI_FOCUS, fill);

        const int marker_w = marker_px(f.win, f.cr);
        // Only the active row reserves room at its right end for the marker, and only its label is
        // bold.
        const int marker_room = active ? marker_w + f.px(L::marker_inset) : 0;
        const int label_x = code.x + code.w + f.px(L::label_after_code);
        const std::string label = active_label(app, layout);
        f.text({label_x, rect.y, rect.x + rect.w - marker_room - label_x, rect.h}, label.c_str(), 0, active, 0,
               row_ink(f, selected, TOVUI_TEXT, fill), f.color(fill));
        if (active) {
            const tovui_rect marker{rect.x + rect.w - f.px(L::marker_inset) - marker_w, rect.y, marker_w, rect.h};
            f.text(marker, active_marker(), L::small_step, true, 2,
                   row_ink(f, selected, TOVUI_COLOR24, fill), f.color(fill));
        }
        // The hit carries the list index, not the screen position.
        tovui_hit_add(f.win, rect, hit_id(kbd_hit_kind::HIT_ACTIVE_ROW), i);
    }

    const std::array<const char*, 3> labels = active_button_labels();
    const kbd_hit_kind kinds[] = {kbd_hit_kind::HIT_UP, kbd_hit_kind::HIT_DOWN, kbd_hit_kind::HIT_REMOVE};
    const int gap = f.px(L::gap);
    // Three equal buttons, with the last one also taking what integer division left over. A column
    // of 302 with a gap of 8 gives widths of 95, 95 and 96.
    const int width = (column.w - 2 * gap) / 3;
    for (int i = 0; i < 3; ++i) {
        const int x = column.x + i * (width + gap);
        const int w = i == 2 ? column.x + column.w - x : width;
        tovui_draw_button(f.win, f.cr, {x, buttons_top, w, f.row(L::button_row_h)}, labels[i], hit_id(kinds[i]), 0,
                          false, false, false);
    }
}

const kbd_catalog_item& filtered_item(const kbd_app& app, int row) {
    // filtered holds catalogue indices in shown order, and row is a position in it.
    return app.catalog[static_cast<size_t>(app.filtered[static_cast<size_t>(row)])];
}

// "name — native name" where the row has room for it, else the name alone:
// the native name is the first to give way.
std::string catalogue_label(const frame& f, const kbd_catalog_item& item, int width) {
    const std::string name = tovui_tr(item.name.c_str());
    // Fcitx5 entries, and entries whose native name equals the translated name, show the name
    // alone.
    if (item.fcitx5 || item.native == name) return name;
    const std::string both = name + " — " + item.native;
    return tovui_text_width(f.cr, f.theme, both.c_str(), 0, false) <= width ? both : name;
}

void draw_catalogue_rows(kbd_app& app, const frame& f, tovui_rect box) {
    const int count = static_cast<int>(app.filtered.size());
    // With no matches, the message fills the box and no rows or hit areas are drawn. The selection
    // and visible-row records are then left as they were.
    if (count == 0) {
        f.text(box, no_match_text(), 0, false, 1, TOVUI_TEXT_MUTED, TOVUI_SURFACE);
        return;
    }
    const int row_h = f.row(L::list_row_h);
    const int visible = visible_rows(f, box, row_h);
    // The view scrolls to the selection only when the selection changed since the last draw, so
    // scrolling away from an unchanged selection is kept.
    if (app.catalog_sel >= 0 && app.catalog_sel != app.catalog_sel_drawn) {
        scroll_into_view(app.catalog_scroll, app.catalog_sel, visible);
    }
    app.catalog_sel_drawn = app.catalog_sel;
    // Stores how many rows fit, as last drawn.
    app.catalog_rows_shown = visible;
    app.catalog_scroll = std::clamp(app.catalog_scroll, 0, std::max(0, count - visible));
    const int end = std::min(count, app.catalog_scroll + visible);
    std::vector<std::string> codes;
    for (int row = app.catalog_scroll; row < end; ++row) codes.push_back(upper_code(filtered_item(app, row).code));
    const int code_w = code_width(f, codes);
    for (int row = app.catalog_scroll; row < end; ++row) {
        const kbd_catalog_item& item = filtered_item(app, row);
        const int position = row - app.catalog_scroll;
        const tovui_rect rect = row_rect(f, box, position, row_h);
        const bool selected = row == app.catalog_sel;
        const int fill = fill_row(f, rect, selected, position);
        const tovui_rect code = code_rect(f, rect, code_w);
        draw_code(f, code, codes[static_cast<size_t>(position)], selected, TOVUI_COLOR20, fill);
        const int label_x = code.x + code.w + f.px(L::label_after_code);
        const tovui_rect label{label_x, rect.y, rect.x + rect.w - f.px(L::code_inset) - label_x, rect.h};
        f.text(label, catalogue_label(f, item, label.w).c_str(), 0, false, 0,
               row_ink(f, selected, TOVUI_TEXT, fill), f.color(fill));
        tovui_hit_add(f.win, rect, hit_id(kbd_hit_kind::HIT_CATALOG_ROW), row);
    }
}

void draw_catalogue(kbd_app& app, const frame& f, tovui_rect column, int buttons_top) {
    draw_heading(f, column, catalogue_heading());

    const int field_top = column.y + f.px(L::heading_h) + f.px(L::heading_below);
    const int field_h = f.row(L::search_h);
    tovui_draw_input(f.win, f.cr, {column.x, field_top, column.w, field_h},
                     search_placeholder(), app.search.c_str(), false, true,
                     hit_id(kbd_hit_kind::HIT_SEARCH), 0);

    const int box_top = field_top + field_h + f.px(L::search_below);
    const tovui_rect box{column.x, box_top, column.w, buttons_top - f.px(L::search_below) - box_top};
    draw_list_box(f, box);
    draw_catalogue_rows(app, f, box);

    const int gap = f.px(L::gap);
    const int button_h = f.row(L::button_row_h);
    // Add gets half the column minus add_narrower, and Apply, the primary button, gets the rest. A
    // column of 300 with a gap of 8 and narrower 4 gives Add 142 and Apply 150.
    const int add_w = (column.w - gap) / 2 - f.px(L::add_narrower);
    tovui_draw_button(f.win, f.cr, {column.x, buttons_top, add_w, button_h}, add_label(),
                      hit_id(kbd_hit_kind::HIT_ADD), 0, false, false, false);
    tovui_draw_button(f.win, f.cr, {column.x + add_w + gap, buttons_top, column.w - add_w - gap, button_h},
                      apply_label(), hit_id(kbd_hit_kind::HIT_APPLY), 0, true, false, false);
}

// The backend buttons and the switch button; the row's bottom.
int draw_backend_row(const kbd_app& app, const frame& f, int top) {
    const int margin = f.px(L::margin);
    const int gap = f.px(L::gap);
    const int inner = f.w - 2 * margin;
    const int row_h = f.row(L::backend_row_h);
    const int switch_w = switch_px(f.win, f.cr);
    // What is left after the switch button and three gaps is split into three. An inner width of
    // 600 with a switch of 150 and a gap of 8 gives (600 - 150 - 24) / 3 = 142. Choice i stands
    // for backend value i and is drawn pressed when it matches the configured backend.
    const int choice_w = (inner - switch_w - gap - 2 * gap) / 3;
    const std::array<const char*, 3> choices = backend_labels();
    for (int i = 0; i < 3; ++i) {
        tovui_draw_button(f.win, f.cr, {margin + i * (choice_w + gap), top, choice_w, row_h}, choices[i],
                          hit_id(kbd_hit_kind::HIT_BACKEND), i, false, static_cast<int>(app.config.backend) == i,
                          false);
    }
    // The switch is right-aligned to the margin, so the integer remainder falls between it and the
    // choices.
    tovui_draw_button(f.win, f.cr, {margin + inner - switch_w, top, switch_w, row_h}, switch_label(),
                      hit_id(kbd_hit_kind::HIT_SWITCH_LAYOUT), 0, true, false, false);
    return top + row_h;
}

// The fcitx5 status line; its bottom.
int draw_status(const kbd_app& app, const frame& f, int top) {
    const int margin = f.px(L::margin);
    const tovui_rect status{margin, top + f.px(L::status_above), f.w - 2 * margin, f.px(L::status_h)};
    // The status line is inked with the COLOR20 slot when fcitx5 is installed, and muted
    // otherwise.
    f.text(status, status_text(app.fcitx5_installed, app.fcitx5_running), L::small_step, false, 0,
           app.fcitx5_installed ? TOVUI_COLOR20 : TOVUI_TEXT_MUTED, TOVUI_BG);
    return status.y + status.h;
}

// Measured again after a theme or language change and when the list changes,
// with the frame's own text measurements.
void keep_min_size(kbd_app& app, const frame& f) {
    // The size is remeasured when flagged stale or when the configured list differs from the copy
    // measured last, which is kept for the next comparison.
    if (!app.min_size_stale && app.min_size_layouts == app.config.layouts) return;
    app.min_size_stale = false;
    app.min_size_layouts = app.config.layouts;
    const window_size size = min_window_size(app, f);
    tovui_set_min_size(f.win, size.w, size.h);
}

void on_draw(tovui_window* win, cairo_t* cr, int w, int h, void* ctx) {
    kbd_app& app = *static_cast<kbd_app*>(ctx);
    const frame f = frame::of(win, cr, w, h);
    // The minimum size is refreshed before anything is drawn, so the window system gets it on the
    // first frame.
    keep_min_size(app, f);
    draw_header(app, f);

    const int margin = f.px(L::margin);
    const int gap = f.px(L::gap);
    const int inner = w - 2 * margin;
    const int backend_bottom = draw_backend_row(app, f, f.px(L::header_h) + margin);
    const int columns_top = draw_status(app, f, backend_bottom) + gap;
    // Both columns share this bottom row, so their buttons line up. The left column gets half the
    // inner width rounded down, and the right one the rest.
    const int buttons_top = h - margin - f.row(L::button_row_h);
    const int left_w = (inner - gap) / 2;
    draw_active_list(app, f, {margin, columns_top, left_w, buttons_top - columns_top}, buttons_top);
    draw_catalogue(app, f, {margin + left_w + gap, columns_top, inner - left_w - gap, buttons_top - columns_top},
                   buttons_top);
}

void on_theme(tovui_window* win, void* ctx) {
    kbd_app& app = *static_cast<kbd_app*>(ctx);
    // Translations are reloaded, the title is set again, and the filter is rerun, since shown
    // names depend on the language. Text widths may change, so the minimum size is marked stale.
    orven_i18n_reload(win);
    tovui_set_title(win, window_title());
    apply_filter(app);
    app.min_size_stale = true;
    tovui_request_redraw(win);
}

void on_timer(tovui_window* win, void* ctx) {
    kbd_app& app = *static_cast<kbd_app*>(ctx);
    // The shown fields are snapshotted before the refresh, so a redraw happens only when one of
    // them differs afterwards.
    const int index = app.active_index;
    const bool running = app.fcitx5_running;
    const std::string im = app.current_im;
    const int group = app.xkb_group;
    refresh_runtime_state(app);
    if (index != app.active_index || running != app.fcitx5_running || im != app.current_im ||
        group != app.xkb_group) {
        tovui_request_redraw(win);
    }
}

}  // namespace

int run_window(kbd_app& app) {
    tovui_window* window = tovui_create("orven-kbd", window_title(), layout::window_w,
                                        layout::window_h, false);
    if (!window) return 1;
    // The window's display is kept in the app while it runs, for code such as the X keyboard
    // programming that opens a connection with it. It is cleared before the window is destroyed.
    app.display = tovui_display(window);
    // The state is read once before the first draw, so the first frame is current without waiting
    // for the timer.
    refresh_runtime_state(app);
    const tovui_handlers handlers{on_draw, on_key, on_ptr, on_theme, nullptr};
    tovui_set_handlers(window, &handlers, &app);
    // The state is polled every 1000 ms.
    tovui_set_timer_ms(window, 1000, on_timer, &app);
    const int status = tovui_run(window);
    app.display = nullptr;
    tovui_destroy(window);
    return status;
}

}  // namespace kbd
