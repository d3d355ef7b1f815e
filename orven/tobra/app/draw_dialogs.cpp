// The change-key screen and the delete confirmation.
#include <algorithm>
#include <cstdio>

#include "orven/tobra/app/draw_common.h"
#include "tovui/draw/text.h"

void tobra_draw_chkey_view(tobra_state* st, const tobra_frame& f) {
    tovui_draw_header(f.win, f.cr, nullptr, tovui_tr("Change Master Key"), tovui_tr("Re-encrypt Vault"));
    bool small = tobra_low_window(f.H);
    int pad = small ? f.s(8) : f.s(14), gap = small ? f.s(4) : f.s(8);
    int input = small ? f.t(26) : f.t(32), row = small ? f.t(28) : f.t(34);
    int label = small ? f.s(15) : f.s(18), message = small ? f.s(18) : f.s(22);
    int label_h = 0;
    tovui::text_size(f.cr, f.theme, tovui_tr("Current Master Key"), -2, true, nullptr, &label_h);
    label = std::max(label, label_h);
    int card_w = std::min(f.s(460), f.W - 2 * pad);
    if (card_w < f.s(200)) card_w = f.W - f.s(12);
    int card_h = message + 2 * pad + 3 * label + 3 * input + 5 * gap + 2 * row;
    int x = (f.W - card_w) / 2, y = tobra_card_top(f, card_h, pad);
    tobra_draw_card(f, tobra_rect(x, y, card_w, card_h));
    int ix = x + pad, iw = card_w - 2 * pad, cy = y + pad;
    struct {
        const char* label;
        const char* placeholder;
        const char* text;
    } fields[] = {{"Current Master Key", "Current master key", st->chkey_current},
                  {"New Master Key", "4-128 characters", st->chkey_new},
                  {"Confirm New Master Key", "Repeat new master key", st->chkey_confirm}};
    for (int i = 0; i < 3; ++i) {
        tobra_draw_label(f, tobra_rect(ix, cy, iw, label), fields[i].label);
        cy += label;
        tovui_draw_input(f.win, f.cr, tobra_rect(ix, cy, iw, input), tovui_tr(fields[i].placeholder), fields[i].text,
                         !st->chkey_show, st->chkey_focus == i, TOBRA_HIT_INPUT, i);
        cy += input + gap;
    }
    tovui_draw_toggle(f.win, f.cr, tobra_rect(ix, cy, iw, row), tovui_tr("Show characters"), st->chkey_show, TOBRA_HIT_SHOW,
                      0, st->chkey_focus == 3);
    cy += row + gap;
    if (st->chkey_status[0]) tobra_text(f, tobra_rect(ix, cy, iw, message), st->chkey_status, -1, true, 1,
                                         f.ink(TOVUI_DANGER, TOVUI_PANEL));
    cy += message + gap;
    int bw = (iw - gap) / 2;
    tovui_draw_button(f.win, f.cr, tobra_rect(ix, cy, bw, row), tovui_tr("Cancel"), TOBRA_HIT_CHKEY_CANCEL, 0, false, false,
                      false);
    tovui_draw_button(f.win, f.cr, tobra_rect(ix + bw + gap, cy, bw, row), tovui_tr("Save Key"), TOBRA_HIT_CHKEY_SAVE, 0, true,
                      false, st->chkey_focus == 4);
}

void tobra_draw_delete_view(tobra_state* st, const tobra_frame& f) {
    tovui_draw_header(f.win, f.cr, nullptr, tovui_tr("Delete Account"), tovui_tr("Confirm"));
    int p = f.s(16);
    int card_w = std::min(f.s(420), f.W - 2 * p);
    int card_h = 2 * p + f.s(30) + f.s(10) + f.s(44) + f.s(10) + f.t(34);
    int header = f.t(TOBRA_HEADER_ROW);
    int y = std::max(header + p, header + (f.H - header - card_h) / 2);
    int x = (f.W - card_w) / 2;
    tovui_rect card = tobra_rect(x, y, card_w, card_h);
    tovui_fill_round(f.cr, card, f.s(8), f.color(TOVUI_PANEL));
    tovui_stroke_round(f.cr, card, f.s(8), 1.5, f.color(TOVUI_DANGER));
    int ix = x + p, iw = card_w - 2 * p, cy = y + p;
    const char* label = st->delete_index >= 0 && st->delete_index < st->vault.count ? st->vault.entries[st->delete_index].label : "";
    char title[256];
    snprintf(title, sizeof title, tovui_tr("Delete '%s'?"), label);
    tobra_text(f, tobra_rect(ix, cy, iw, f.s(30)), title, 1, true, 1, f.ink(TOVUI_TEXT, TOVUI_PANEL));
    cy += f.s(30) + f.s(10);
    tobra_draw_wrapped(f, tobra_rect(ix, cy, iw, f.s(44)),
                       tovui_tr("This 2FA secret will be permanently removed from your encrypted vault."), -1, 1,
                       f.ink(TOVUI_TEXT_MUTED, TOVUI_PANEL));
    cy += f.s(44) + f.s(10);
    int g = f.s(8), bw = (iw - g) / 2;
    tovui_draw_button(f.win, f.cr, tobra_rect(ix, cy, bw, f.t(34)), tovui_tr("Cancel"), TOBRA_HIT_DELETE_CANCEL, 0, false, false,
                      true);
    tovui_draw_button(f.win, f.cr, tobra_rect(ix + bw + g, cy, bw, f.t(34)), tovui_tr("Delete"), TOBRA_HIT_DELETE_CONFIRM, 0,
                      true, false, false);
}
