#include "orven/kbd/app/window.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "orven/kbd/app/input.h"
#include "orven/kbd/app/layout.h"
#include "orven/kbd/core/backend_state.h"
#include "orven/kbd/core/catalogue.h"
#include "orven/plat/locale.h"

namespace kbd {
namespace {

// Lengths and colours of one frame.
struct frame {
    tovui_window* win;
    cairo_t* cr;
    const tovui_theme_data* theme;
    int px(int nominal) const { return tovui_scale_px(win, nominal); }
    int row(int nominal) const { return tovui_touch_row_px(win, nominal); }
    tovui_color color(int slot) const { return theme->colors[slot]; }
    int code_w(const std::vector<std::string>& codes) const {
        return code_column_px(cr, theme, px(code_column_min), codes);
    }
    void text(tovui_rect rect, const std::string& utf8, int step, bool bold, int align, int slot) const {
        tovui_draw_text(cr, theme, rect, utf8.c_str(), step, bold, align, color(slot));
    }
};

std::string upper_code(const std::string& code) {
    std::string upper = code.substr(0, 11);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

bool shows_fcitx5(const kbd_app& app) { return app.config.backend != backend_choice::xkb && app.fcitx5_installed; }

void draw_header(const kbd_app& app, const frame& f) {
    const int index = app.active_index;
    const std::string code =
        index >= 0 && index < app.config.count()
            ? upper_code(code_of_layout(app, app.config.layouts[static_cast<size_t>(index)]))
            : "US";
    const std::string subtitle = std::string(shows_fcitx5(app) ? "Fcitx5" : "XKB") + ": " + code + " | Ctrl+Space";
    tovui_draw_header(f.win, f.cr, nullptr, tovui_tr("ORVEN Keyboard Layouts"), subtitle.c_str());
}

// The rounded box a list is drawn in.
void draw_list_box(const frame& f, tovui_rect box) {
    tovui_fill_round(f.cr, box, f.px(6), f.color(TOVUI_SURFACE));
    const double width = f.theme->text_scale >= 1.5 ? 1.5 : 1.0;
    tovui_stroke_round(f.cr, box, f.px(6), width, f.color(TOVUI_BORDER));
}

int visible_rows(const frame& f, tovui_rect box, int row_h) { return std::max(1, (box.h - f.px(8)) / row_h); }

tovui_rect row_rect(const frame& f, tovui_rect box, int position, int row_h) {
    return {box.x + f.px(5), box.y + f.px(4) + position * row_h, box.w - f.px(10), row_h - f.px(3)};
}

void fill_row(const frame& f, tovui_rect rect, bool selected, int stripe) {
    const int slot = selected ? TOVUI_ACCENT : stripe % 2 == 0 ? TOVUI_PANE : TOVUI_ROW_ALT;
    tovui_fill_round(f.cr, rect, f.px(5), f.color(slot));
}

void draw_active_list(kbd_app& app, const frame& f, tovui_rect column, int buttons_top) {
    const int count = app.config.count();
    char heading[160];
    std::snprintf(heading, sizeof heading, tovui_trn("%s (%d layout)", "%s (%d layouts)", count),
                  tovui_tr("Active Layouts"), count);
    f.text({column.x, column.y, column.w, f.px(20)}, heading, -1, true, 0, TOVUI_TEXT);

    const tovui_rect hint{column.x, buttons_top - f.px(4) - f.px(18), column.w, f.px(18)};
    f.text(hint, tovui_tr("Ctrl+Space switches layouts"), -2, false, 0, TOVUI_TEXT_MUTED);

    const int box_top = column.y + f.px(20) + f.px(4);
    const tovui_rect box{column.x, box_top, column.w, hint.y - f.px(4) - box_top};
    draw_list_box(f, box);

    const int row_h = f.row(36);
    const int visible = visible_rows(f, box, row_h);
    app.active_scroll = std::clamp(app.active_scroll, 0, std::max(0, count - visible));
    const int end = std::min(count, app.active_scroll + visible);
    std::vector<std::string> codes;
    for (int i = app.active_scroll; i < end; ++i) {
        codes.push_back(upper_code(code_of_layout(app, app.config.layouts[static_cast<size_t>(i)])));
    }
    const int code_w = f.code_w(codes);
    for (int i = app.active_scroll; i < end; ++i) {
        const std::string& layout = app.config.layouts[static_cast<size_t>(i)];
        const tovui_rect rect = row_rect(f, box, i - app.active_scroll, row_h);
        const bool selected = i == app.active_sel;
        const bool active = i == app.active_index;
        fill_row(f, rect, selected, i);

        const tovui_rect code_rect{rect.x + f.px(6), rect.y, code_w, rect.h};
        f.text(code_rect, codes[static_cast<size_t>(i - app.active_scroll)], code_size_step, code_bold, 0,
               selected ? TOVUI_ON_ACCENT : TOVUI_FOCUS);

        const int marker_w = active ? f.px(86) + f.px(6) : 0;
        const int label_x = code_rect.x + code_rect.w + f.px(8);
        const kbd_catalog_item* entry = catalogue_entry(app, layout);
        const std::string label = entry ? tovui_tr(entry->name.c_str()) : layout;
        f.text({label_x, rect.y, rect.x + rect.w - marker_w - label_x, rect.h}, label, 0, active, 0,
               selected ? TOVUI_ON_ACCENT : TOVUI_TEXT);
        if (active) {
            const tovui_rect marker{rect.x + rect.w - f.px(6) - f.px(86), rect.y, f.px(86), rect.h};
            f.text(marker, tovui_trc("kbd", "Active"), -1, true, 2, selected ? TOVUI_ON_ACCENT : TOVUI_COLOR24);
        }
        tovui_hit_add(f.win, rect, kind_of(hit::active_row), i);
    }

    const char* labels[] = {tovui_tr("Up"), tovui_tr("Down"), tovui_tr("Remove")};
    const int kinds[] = {kind_of(hit::up), kind_of(hit::down), kind_of(hit::remove)};
    const int gap = f.px(6);
    const int width = (column.w - 2 * gap) / 3;
    for (int i = 0; i < 3; ++i) {
        const int x = column.x + i * (width + gap);
        const int w = i == 2 ? column.x + column.w - x : width;
        tovui_draw_button(f.win, f.cr, {x, buttons_top, w, f.row(36)}, labels[i], kinds[i], 0, false, false, false);
    }
}

const kbd_catalog_item& filtered_item(const kbd_app& app, int row) {
    return app.catalog[static_cast<size_t>(app.filtered[static_cast<size_t>(row)])];
}

std::string catalogue_label(const kbd_catalog_item& item) {
    const std::string name = tovui_tr(item.name.c_str());
    if (item.fcitx5 || item.native == name) return name;
    return name + " — " + item.native;
}

void draw_catalogue(kbd_app& app, const frame& f, tovui_rect column, int buttons_top) {
    f.text({column.x, column.y, column.w, f.px(20)}, tovui_tr("Available Layouts & IMEs"), -1, true, 0, TOVUI_TEXT);

    const int field_top = column.y + f.px(20) + f.px(4);
    tovui_draw_input(f.win, f.cr, {column.x, field_top, column.w, f.row(32)},
                     tovui_tr("Search language, code, or IME..."), app.search.c_str(), false, true, kind_of(hit::search), 0);

    const int box_top = field_top + f.row(32) + f.px(6);
    const tovui_rect box{column.x, box_top, column.w, buttons_top - f.px(6) - box_top};
    draw_list_box(f, box);

    const int count = static_cast<int>(app.filtered.size());
    if (count == 0) {
        f.text(box, tovui_tr("No matching keyboard layouts"), 0, false, 1, TOVUI_TEXT_MUTED);
    } else {
        const int row_h = f.row(36);
        const int visible = visible_rows(f, box, row_h);
        if (app.catalog_sel >= 0 && app.catalog_sel != app.catalog_sel_drawn) {
            scroll_into_view(app.catalog_scroll, app.catalog_sel, visible);
        }
        app.catalog_sel_drawn = app.catalog_sel;
        app.catalog_rows_shown = visible;
        app.catalog_scroll = std::clamp(app.catalog_scroll, 0, std::max(0, count - visible));
        const int end = std::min(count, app.catalog_scroll + visible);
        std::vector<std::string> codes;
        for (int row = app.catalog_scroll; row < end; ++row) codes.push_back(upper_code(filtered_item(app, row).code));
        const int code_w = f.code_w(codes);
        for (int row = app.catalog_scroll; row < end; ++row) {
            const kbd_catalog_item& item = filtered_item(app, row);
            const int position = row - app.catalog_scroll;
            const tovui_rect rect = row_rect(f, box, position, row_h);
            const bool selected = row == app.catalog_sel;
            fill_row(f, rect, selected, position);
            const tovui_rect code_rect{rect.x + f.px(6), rect.y, code_w, rect.h};
            f.text(code_rect, codes[static_cast<size_t>(position)], code_size_step, code_bold, 0,
                   selected ? TOVUI_ON_ACCENT : TOVUI_COLOR20);
            const int label_x = code_rect.x + code_rect.w + f.px(8);
            f.text({label_x, rect.y, rect.x + rect.w - f.px(6) - label_x, rect.h}, catalogue_label(item), 0, false, 0,
                   selected ? TOVUI_ON_ACCENT : TOVUI_TEXT);
            tovui_hit_add(f.win, rect, kind_of(hit::catalog_row), row);
        }
    }

    const int gap = f.px(6);
    const int add_w = (column.w - gap) / 2 - f.px(20);
    tovui_draw_button(f.win, f.cr, {column.x, buttons_top, add_w, f.row(36)}, tovui_tr("+ Add"), kind_of(hit::add), 0, false,
                      false, false);
    tovui_draw_button(f.win, f.cr, {column.x + add_w + gap, buttons_top, column.w - add_w - gap, f.row(36)},
                      tovui_tr("Apply & Save"), kind_of(hit::apply), 0, true, false, false);
}

void on_draw(tovui_window* win, cairo_t* cr, int w, int h, void* ctx) {
    kbd_app& app = *static_cast<kbd_app*>(ctx);
    const frame f{win, cr, tovui_theme(win)};
    draw_header(app, f);

    const int margin = f.px(10);
    const int gap = f.px(6);
    const int top = f.px(42) + margin;
    const int inner = w - 2 * margin;

    const int backend_h = f.row(34);
    const int switch_w = f.px(235);
    const int choice_w = (inner - switch_w - gap - 2 * gap) / 3;
    const char* choices[] = {tovui_tr("Auto"), "XKB", "Fcitx5"};
    for (int i = 0; i < 3; ++i) {
        tovui_draw_button(win, cr, {margin + i * (choice_w + gap), top, choice_w, backend_h}, choices[i], kind_of(hit::backend),
                          i, false, static_cast<int>(app.config.backend) == i, false);
    }
    tovui_draw_button(win, cr, {margin + inner - switch_w, top, switch_w, backend_h}, tovui_tr("Switch (Ctrl+Space)"),
                      kind_of(hit::switch_layout), 0, true, false, false);

    const tovui_rect status{margin, top + backend_h + f.px(4), inner, f.px(20)};
    if (!app.fcitx5_installed) {
        f.text(status, tovui_tr("Fcitx5 not installed — using XKB"), -1, false, 0, TOVUI_TEXT_MUTED);
    } else {
        f.text(status, tovui_tr(app.fcitx5_running ? "Fcitx5 detected (running)" : "Fcitx5 detected (stopped)"), -1,
               false, 0, TOVUI_COLOR20);
    }

    const int columns_top = status.y + status.h + f.px(6);
    const int buttons_top = h - margin - f.row(36);
    const int left_w = (inner - gap) / 2;
    draw_active_list(app, f, {margin, columns_top, left_w, buttons_top - columns_top}, buttons_top);
    draw_catalogue(app, f, {margin + left_w + gap, columns_top, inner - left_w - gap, buttons_top - columns_top},
                   buttons_top);
}

void on_theme(tovui_window* win, void* ctx) {
    kbd_app& app = *static_cast<kbd_app*>(ctx);
    orven_i18n_reload(win);
    tovui_set_title(win, tovui_tr("ORVEN Keyboard Layouts"));
    apply_filter(app);
    tovui_request_redraw(win);
}

void on_timer(tovui_window* win, void* ctx) {
    kbd_app& app = *static_cast<kbd_app*>(ctx);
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
    app.window = tovui_create("orven-kbd", tovui_tr("ORVEN Keyboard Layouts"), 900, 480, false);
    if (!app.window) return 1;
    refresh_runtime_state(app);
    const tovui_handlers handlers{on_draw, on_key, on_ptr, on_theme, nullptr};
    tovui_set_handlers(app.window, &handlers, &app);
    tovui_set_timer_ms(app.window, 1000, on_timer, &app);
    const int status = tovui_run(app.window);
    tovui_destroy(app.window);
    app.window = nullptr;
    return status;
}

}  // namespace kbd
