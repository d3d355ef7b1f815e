// The setup and unlock screens.
#include <algorithm>
#include <cstdio>

#include "orven/tobra/app/draw_common.h"

void tobra_draw_auth_view(tobra_state* st, const tobra_frame& f) {
    bool setup = st->view == TOBRA_VIEW_SETUP;
    if (setup)
        tovui_draw_header(f.win, f.cr, nullptr, tovui_tr("Tobra Vault Setup"), tovui_tr("AES-256-GCM"));
    else
        tovui_draw_header(f.win, f.cr, nullptr, tovui_tr("Tobra Authenticator"), tovui_tr("Locked"));

    bool small = f.H < 420;
    int pad = small ? f.s(8) : f.s(14), gap = small ? f.s(4) : f.s(8);
    int row = small ? f.t(28) : f.t(34), label = small ? f.s(16) : f.s(20);
    int message = small ? f.s(18) : f.s(24);
    int desc = small ? f.s(28) : (f.W <= 419 ? f.s(42) : f.s(34));

    int card_w = std::min(f.s(460), f.W - 2 * pad);
    if (card_w < f.s(200)) card_w = f.W - f.s(12);
    int card_h = 3 * gap + 2 * pad + desc + label + row + (setup ? label + row + gap : 0) + row + message + row;
    int x = (f.W - card_w) / 2;
    int y = tobra_card_top(f, card_h, pad);
    tobra_draw_card(f, tobra_rect(x, y, card_w, card_h));

    int ix = x + pad, iw = card_w - 2 * pad, cy = y + pad;
    tobra_draw_wrapped(f, tobra_rect(ix, cy, iw, desc),
                       tovui_tr(setup ? "Create a Master Key (4-128 chars). Must differ from your OS login password."
                                      : "Enter your Master Key to decrypt stored 2FA accounts."),
                       -1, 0, TOVUI_TEXT_MUTED);
    cy += desc + gap;
    tobra_draw_label(f, tobra_rect(ix, cy, iw, label), setup ? "New Master Key" : "Master Key", -1);
    cy += label;
    tovui_draw_input(f.win, f.cr, tobra_rect(ix, cy, iw, row), tovui_tr("4-128 characters"), st->key_input,
                     !st->show_key, st->auth_focus == 0, TOBRA_HIT_INPUT, 0);
    cy += row + gap;
    if (setup) {
        tobra_draw_label(f, tobra_rect(ix, cy, iw, label), "Confirm Master Key", -1);
        cy += label;
        tovui_draw_input(f.win, f.cr, tobra_rect(ix, cy, iw, row), tovui_tr("Repeat master key"), st->key_confirm,
                         !st->show_key, st->auth_focus == 1, TOBRA_HIT_INPUT, 1);
        cy += row + gap;
    }
    tovui_draw_toggle(f.win, f.cr, tobra_rect(ix, cy, iw, row), tovui_tr("Show characters"), st->show_key,
                      TOBRA_HIT_SHOW, 0, st->auth_focus == (setup ? 2 : 1));
    cy += row + gap;

    int64_t now = tobra_now();
    char line[TOBRA_MSG_SIZE * 2];
    line[0] = '\0';
    if (!setup && now < st->lockout_until) {
        int left = static_cast<int>(st->lockout_until - now);
        snprintf(line, sizeof line, tovui_tr("Too many attempts. Wait %ds"), left);
        st->shown_countdown = left;
    } else {
        snprintf(line, sizeof line, "%s", st->status);
        st->shown_countdown = 0;
    }
    tobra_text(f, tobra_rect(ix, cy, iw, message), line, -1, true, 1, TOVUI_DANGER);
    cy += message;
    tovui_draw_button(f.win, f.cr, tobra_rect(ix, cy, iw, row), tovui_tr(setup ? "Create Encrypted Vault" : "Unlock Vault"),
                      setup ? TOBRA_HIT_CREATE : TOBRA_HIT_UNLOCK, 0, true, false, st->auth_focus == (setup ? 3 : 2));
}
