/*
 * Implements the layout rules of layout.h: scrolling a list so its selection shows, and device
 * widths that grow past their scaled nominal sizes to fit measured text.
 */
#include "orven/kbd/app/layout.h"

#include <algorithm>

#include "orven/kbd/app/window_texts.h"

namespace kbd {

// With scroll 0, visible 5 and sel 7, scroll becomes 3, so rows 3 to 7 show.
void scroll_into_view(int32_t& scroll, int sel, int visible) {
    if (sel < scroll) scroll = sel;
    if (sel >= scroll + visible) scroll = sel - visible + 1;
}

int code_column_px(cairo_t* cr, const tovui_theme_data* theme, int min_px, const std::vector<std::string>& codes) {
    int width = min_px;
    for (const std::string& code : codes) {
        width = std::max(width, tovui_text_width(cr, theme, code.c_str(), layout::code_step, layout::code_bold));
    }
    return width;
}

// The width is the larger of the scaled nominal width and the measured button for the translated
// label.
int switch_px(tovui_window* win, cairo_t* cr) {
    return std::max(tovui_scale_px(win, layout::switch_w), tovui_button_width(win, cr, switch_label(), true));
}

int marker_px(tovui_window* win, cairo_t* cr) {
    const int text_w = tovui_text_width(cr, tovui_theme(win), active_marker(), layout::small_step, true);
    return std::max(tovui_scale_px(win, layout::marker_w), text_w);
}

}  // namespace kbd
