// What the view painters share: the frame's window, context and theme, the
// scaling shorthands and the card and label primitives.
#ifndef ORVEN_TOBRA_APP_DRAW_COMMON_H
#define ORVEN_TOBRA_APP_DRAW_COMMON_H

#include <string>

#include "orven/tobra/app/layout.h"
#include "orven/tobra/app/state.h"
#include "tovui/frame.h"

namespace tobra {


inline tovui_rect rect(int x, int y, int w, int h) { return tovui_rect{x, y, w, h}; }

// Panel fill with a border, radius s(8).
void draw_card(const tovui_frame& f, tovui_rect r);

// A form label on the card: size -2, bold, in the label colour.
void draw_label(const tovui_frame& f, tovui_rect r, const char* msgid, int size_step = -2);

// Text wrapped over as many lines as the rectangle holds (the toolkit's
// text is one line), vertically centred, in the toolkit's size steps, in
// the ink of `ink_slot` made readable on `fill_slot`.
void draw_wrapped(const tovui_frame& f, tovui_rect r, const char* text, int size_step, int align, int ink_slot,
                  int fill_slot, bool bold = false);
// The height that text needs when wrapped to `width`.
int wrapped_height(const tovui_frame& f, int width, const char* text, int size_step, bool bold = false);

// A screen's status message (size -1, bold, centred, danger): one line of
// `line_h` where it fits `width`, else as many lines as it needs.
int message_height(const tovui_frame& f, int width, const char* text, int line_h);
void draw_message(const tovui_frame& f, tovui_rect r, const char* text);

// The vertical origin of a centred card below the header row.
int card_top(const tovui_frame& f, int card_h, int padding);

// The setup and unlock card: its rectangle and its rows' heights, the
// message row as tall as `message` needs.
struct auth_layout {
    tovui_rect card;
    int pad, gap, row, label, message, description;
};
auth_layout layout_auth(const tovui_frame& f, bool setup, const char* message = nullptr);
const char* auth_description(bool setup);

// The header's subtitle: account count and the time left before the idle lock.
std::string header_subtitle(const tobra_state* st, int64_t now);
std::string header_subtitle_text(int count, int seconds_left);

// The account screen's toolbar labels (one row, two rows) and the HOTP
// detail's buttons.
extern const char* const kToolbarWide[4];
extern const char* const kToolbarNarrow[4];
extern const char* const kHotpButtons[4];
// The width a button needs to show its translated label whole.
int button_need(const tovui_frame& f, const char* msgid, bool bold);
// Whether every label, in bold as the primary one, fits a button of width w.
bool labels_fit(const tovui_frame& f, const char* const* labels, int n, int w);
// The toolbar takes one row where the window is wide and its labels fit.
bool toolbar_one_row(const tovui_frame& f);
// The least height of an account's detail card `width` wide, with its
// code box at its least.
int detail_min_height(const tovui_frame& f, int width, bool compact);

// The change-key card and the rows inside it, the message row as tall as
// `message` needs.
struct chkey_layout {
    tovui_rect card;
    int pad, gap, input, row, label, message;
};
chkey_layout layout_chkey(const tovui_frame& f, const char* message = nullptr);

// The delete confirmation's card for this title; the title gets at most
// the height the window leaves it, and at least `title_lines` lines when
// given (for the window's least size).
struct delete_layout {
    tovui_rect card;
    int pad, title_h, body_h;
    bool title_fits;  // on one line
};
delete_layout layout_delete(const tovui_frame& f, const char* title, const char* body, int title_lines = 0);

// How a list row shows its code: on a chip of the display colour (the
// selected row) and in which ink.
struct row_code_look {
    bool on_display_chip;
    tovui_color ink;
};
row_code_look row_code_look_for(const tovui_frame& f, const tobra_entry& e, int32_t remaining, bool selected);

void draw_auth_view(tobra_state* st, const tovui_frame& f);
void draw_accounts_view(tobra_state* st, const tovui_frame& f);
void draw_form_view(tobra_state* st, const tovui_frame& f);
void draw_chkey_view(tobra_state* st, const tovui_frame& f);
void draw_delete_view(tobra_state* st, const tovui_frame& f);

}  // namespace tobra

#endif
