// The change-key screen and the delete confirmation.
#include <algorithm>
#include <cstdio>
#include <string>

#include "orven/tobra/app/draw_common.h"
#include "tovui/draw/text.h"

namespace tobra {

// The same small-window scheme as the auth card, with a separate input height.
chkey_layout layout_chkey(const tovui_frame& f, const char* message) {
    chkey_layout l{};
    bool small = low_window(f.h);
    l.pad = small ? f.px(8) : f.px(14);
    l.gap = small ? f.px(4) : f.px(8);
    l.input = small ? f.row(26) : f.row(32);
    l.row = small ? f.row(28) : f.row(34);
    l.label = small ? f.px(15) : f.px(18);
    l.message = small ? f.px(18) : f.px(22);
    int label_h = 0;
    // The label height is measured on "Current Master Key" at size -2 in bold, the step draw_label
    // uses by default.
    tovui::text_size(f.cr, f.theme, tovui_tr("Current Master Key"), -2, true, nullptr, &label_h);
    l.label = std::max(l.label, label_h);
    int card_w = std::min(f.px(460), f.w - 2 * l.pad);
    if (card_w < f.px(200)) card_w = f.w - f.px(12);
    l.message = message_height(f, card_w - 2 * l.pad, message, l.message);
    // Matches the draw order. Three label and input pairs each end in a gap, then the toggle row
    // and a gap, then the message and a gap, then the button row, for five gaps.
    int card_h = l.message + 2 * l.pad + 3 * l.label + 3 * l.input + 5 * l.gap + 2 * l.row;
    l.card = rect((f.w - card_w) / 2, card_top(f, card_h, l.pad), card_w, card_h);
    return l;
}

void draw_chkey_view(tobra_state* st, const tovui_frame& f) {
    tovui_draw_header(f.win, f.cr, nullptr, tovui_tr("Change Master Key"), tovui_tr("Re-encrypt Vault"));
    chkey_layout l = layout_chkey(f, st->chkey_status);
    int pad = l.pad, gap = l.gap, input = l.input, row = l.row, label = l.label, message = l.message;
    int card_w = l.card.w, x = l.card.x, y = l.card.y;
    draw_card(f, l.card);
    int ix = x + pad, iw = card_w - 2 * pad, cy = y + pad;
    struct {
        const char* label;
        const char* placeholder;
        const char* text;
    } fields[] = {{"Current Master Key", "Current master key", st->chkey_current},
                  {"New Master Key", "4-128 characters", st->chkey_new},
                  {"Confirm New Master Key", "Repeat new master key", st->chkey_confirm}};
    // Field i takes input id i and focus index i. Focus 3 is the toggle and 4 the Save button.
    for (int i = 0; i < 3; ++i) {
        draw_label(f, rect(ix, cy, iw, label), fields[i].label);
        cy += label;
        tovui_draw_input(f.win, f.cr, rect(ix, cy, iw, input), tovui_tr(fields[i].placeholder), fields[i].text,
                         !st->chkey_show, st->chkey_focus == i, hit_id(tobra_hit_kind::HIT_INPUT), i);
        cy += input + gap;
    }
    tovui_draw_toggle(f.win, f.cr, rect(ix, cy, iw, row), tovui_tr("Show characters"), st->chkey_show, hit_id(tobra_hit_kind::HIT_SHOW),
                      0, st->chkey_focus == 3);
    cy += row + gap;
    draw_message(f, rect(ix, cy, iw, message), st->chkey_status);
    cy += message + gap;
    // Cancel and Save split the inner width around one gap. Only Save is primary and only Save
    // shows focus.
    int bw = (iw - gap) / 2;
    tovui_draw_button(f.win, f.cr, rect(ix, cy, bw, row), tovui_tr("Cancel"), hit_id(tobra_hit_kind::HIT_CHKEY_CANCEL), 0, false, false,
                      false);
    tovui_draw_button(f.win, f.cr, rect(ix + bw + gap, cy, bw, row), tovui_tr("Save Key"), hit_id(tobra_hit_kind::HIT_CHKEY_SAVE), 0, true,
                      false, st->chkey_focus == 4);
}

delete_layout layout_delete(const tovui_frame& f, const char* title, const char* body, int title_lines) {
    delete_layout l{};
    int p = l.pad = f.px(16);
    // The card widens for its title where the window has room; a title still
    // too long wraps, and the body keeps the height its lines need.
    int title_w = tovui_text_width(f.cr, f.theme, title, 1, true);
    // The card grows to fit the title on one line. It is at least 420 px and at most the window
    // width less two paddings.
    int card_w = std::min(std::max(f.px(420), title_w + 2 * p), f.w - 2 * p);
    int iw = card_w - 2 * p;
    l.title_fits = title_w <= iw;
    // A title wider than the inner width wraps, and gets at least 30 px.
    l.title_h = l.title_fits ? f.px(30) : std::max(f.px(30), wrapped_height(f, iw, title, 1));
    l.body_h = std::max(f.px(44), wrapped_height(f, iw, body, -1) + f.px(4));
    // rest is everything but the title: two paddings, the 10 px and 12 px spacings, the body and
    // the button row.
    int rest = 2 * p + f.px(10) + l.body_h + f.px(12) + f.row(34);
    int header = f.row(header_row);
    // With title_lines given, the title keeps room for at least that many lines, measured on a
    // sample line repeated with newlines.
    if (title_lines > 0) {
        std::string lines = "Ag";
        for (int i = 1; i < title_lines; ++i) lines += "\nAg";
        l.title_h = std::max(l.title_h, wrapped_height(f, iw, lines.c_str(), 1));
    } else {
        // A long account name is cut rather than push the buttons out of
        // the window.
        l.title_h = std::max(f.px(30), std::min(l.title_h, f.h - header - 2 * p - rest));
    }
    int card_h = rest + l.title_h;
    // The card is centred in the space below the header but never starts higher than one padding
    // below it.
    int y = std::max(header + p, header + (f.h - header - card_h) / 2);
    l.card = rect((f.w - card_w) / 2, y, card_w, card_h);
    return l;
}

void draw_delete_view(tobra_state* st, const tovui_frame& f) {
    tovui_draw_header(f.win, f.cr, nullptr, tovui_tr("Delete Account"), tovui_tr("Confirm"));
    // An out-of-range delete_index gives an empty name, so no entry outside the vault's count is
    // read.
    const char* label = st->delete_index >= 0 && st->delete_index < st->vault.count ? st->vault.entries[st->delete_index].label : "";
    char title[256];
    // snprintf truncates an over-long label to fit the 256-byte title.
    snprintf(title, sizeof title, tovui_tr("Delete '%s'?"), label);
    const char* body = tovui_tr("This 2FA secret will be permanently removed from your encrypted vault.");
    delete_layout l = layout_delete(f, title, body);
    int p = l.pad, card_w = l.card.w, title_h = l.title_h, body_h = l.body_h, iw = card_w - 2 * p;
    bool title_fits = l.title_fits;
    int x = l.card.x, y = l.card.y;
    tovui_rect card = l.card;
    tovui_fill_round(f.cr, card, f.px(8), f.color(TOVUI_PANEL));
    // The danger-coloured border sets this card apart from the plain cards drawn by draw_card.
    tovui_stroke_round(f.cr, card, f.px(8), 1.5, f.color(TOVUI_DANGER));
    int ix = x + p, cy = y + p;
    // A title that fits one line is drawn as single-line text; otherwise it wraps within the
    // height layout_delete reserved.
    if (title_fits) f.text(rect(ix, cy, iw, title_h), title, 1, true, 1, TOVUI_TEXT, TOVUI_PANEL);
    else draw_wrapped(f, rect(ix, cy, iw, title_h), title, 1, 1, TOVUI_TEXT, TOVUI_PANEL);
    cy += title_h + f.px(10);
    draw_wrapped(f, rect(ix, cy, iw, body_h), body, -1, 1, TOVUI_TEXT_MUTED, TOVUI_PANEL);
    cy += body_h + f.px(12);
    int g = f.px(8), bw = (iw - g) / 2;
    // Cancel is given the flag the other screens tie to keyboard focus, so it starts highlighted
    // while Delete is drawn as primary.
    tovui_draw_button(f.win, f.cr, rect(ix, cy, bw, f.row(34)), tovui_tr("Cancel"), hit_id(tobra_hit_kind::HIT_DELETE_CANCEL), 0, false, false,
                      true);
    tovui_draw_button(f.win, f.cr, rect(ix + bw + g, cy, bw, f.row(34)), tovui_tr("Delete"), hit_id(tobra_hit_kind::HIT_DELETE_CONFIRM), 0,
                      true, false, false);
}

}  // namespace tobra
