// Drawing helpers shared by the window layout, the panes and the dialogs.
// Every painter gets the frame (window, cairo context, theme, size) and
// draws its texts through it, so each text is readable on what lies beneath.
#ifndef ORVEN_QUAV_APP_DRAW_COMMON_H
#define ORVEN_QUAV_APP_DRAW_COMMON_H

#include <string>
#include <vector>

#include "orven/quav/app/app.h"
#include "orven/quav/app/colors.h"
#include "tovui/frame.h"

namespace quav {

inline void add_hit(const tovui_frame& f, tovui_rect r, quav_hit_kind kind, int index) {
    tovui_hit_add(f.win, r, hit_id(kind), index);
}

// The label starts at `step` and steps down only where it does not fit.
void draw_pill_btn(const tovui_frame& f, quav_app* app, tovui_rect r, const char* label, quav_hit_kind kind,
                   int index, bool selected, bool primary, bool danger, int step = -1);
// The one label step of a row of like buttons, each `width` wide: the
// largest at which every label fits, so that none is smaller than the rest.
int row_label_step(const tovui_frame& f, const char* const* labels, int n, int width);
void draw_scrollbar(const tovui_frame& f, tovui_rect r, int total, int visible, int first);
// In `color` made readable on `on`, what lies beneath it.
void draw_fit_text_right(const tovui_frame& f, tovui_rect r, const char* text, int start_step, int min_step,
                         bool bold, tovui_color color, tovui_color on);
// Width in device pixels of a text drawn at a size step.
int text_width(const tovui_frame& f, const char* text, int step, bool bold);
// A column of at least `nominal` pixels that holds the text: fixed columns
// widen at large text scales instead of cutting their texts.
int column_for(const tovui_frame& f, int nominal, const char* text, int step, bool bold);
// The largest size step from `step` down to `min_step` at which the text
// fits `width`: labels in narrow places step down rather than being cut.
int fitting_step(const tovui_frame& f, const char* text, int step, int min_step, bool bold, int width);
// Line width of outlines: thicker at large text scales.
double line_width(const tovui_frame& f, double base);

// The size step of a key's main label, and the text of a keypad slot.
int key_label_step(int index);
const char* key_label(const quav_key_slot& slot);

// Texts shared by the drawing and the window's size rules: a function
// row's label, the statistics lines (r may be null) and the argument
// prompt's title.
void func_row_label(const quav_op_info& op, char* buf, size_t size);
void stat_mean_line(char* buf, size_t size, const char* x, const char* y, const char* sx, const char* sy);
void stat_fit_line(char* buf, size_t size, const char* slope, const char* intercept, const char* r);
void arg_prompt_title(const char* label, quav_arg_kind kind, char* buf, size_t size);
// The statistics card's two lines for the model (the second may be empty).
void stat_lines(const quav_state& m, char* line1, size_t size1, char* line2, size_t size2);
// The statistics lines as a card `width` wide shows them: one size step for
// both, each line broken into the lines that fit, and how many lines that
// makes beyond the card's usual two.
struct stat_text {
    int step = -2;
    std::vector<std::string> first, second;
    int extra_lines = 0;
};
stat_text stat_text_layout(const tovui_frame& f, const char* line1, const char* line2, int width);

void draw_lcd_and_keypad(const tovui_frame& f, quav_app* app, tovui_rect r);
void draw_prgm_pane(const tovui_frame& f, quav_app* app, tovui_rect r);
void draw_mem_pane(const tovui_frame& f, quav_app* app, tovui_rect r);
void draw_files_pane(const tovui_frame& f, quav_app* app, tovui_rect r);
void draw_funcs_browser(const tovui_frame& f, quav_app* app, tovui_rect r, bool in_dialog);
// Over the whole frame.
void draw_modal_overlay(const tovui_frame& f, quav_app* app);

}  // namespace quav

#endif
