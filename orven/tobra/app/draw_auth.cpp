// The setup and unlock screens.
#include <algorithm>
#include <cstdio>

#include "orven/tobra/app/draw_common.h"
#include "tovui/draw/text.h"

namespace tobra {

// The setup text states the 4-128 character rule and asks for a key different from the OS login
// password; the unlock text asks for the key.
const char* auth_description(bool setup) {
    return tovui_tr(setup ? "Create a Master Key (4-128 chars). Must differ from your OS login password."
                          : "Enter your Master Key to decrypt stored 2FA accounts.");
}

auth_layout layout_auth(const tovui_frame& f, bool setup, const char* message) {
    auth_layout l{};
    // Low windows get tighter padding, gaps, rows and labels. Narrow ones get a taller
    // description.
    bool small = low_window(f.h);
    l.pad = small ? f.px(8) : f.px(14);
    l.gap = small ? f.px(4) : f.px(8);
    l.row = small ? f.row(28) : f.row(34);
    l.label = small ? f.px(16) : f.px(20);
    l.message = small ? f.px(18) : f.px(24);
    l.description = small ? f.px(28) : (f.w <= narrow_description_max_width ? f.px(42) : f.px(34));
    int card_w = std::min(f.px(460), f.w - 2 * l.pad);
    // Where a 460 px card less padding would be under 200 px, the card takes the window width less
    // 12 px.
    if (card_w < f.px(200)) card_w = f.w - f.px(12);
    // The description is two lines in most languages and text sizes, more
    // than the compact rows hold: grow the card rather than cut the warning.
    l.description = std::max(l.description, wrapped_height(f, card_w - 2 * l.pad, auth_description(setup), -1));
    // Labels as tall as their line at large text scales.
    int label_h = 0;
    tovui::text_size(f.cr, f.theme, tovui_tr("Master Key"), -1, true, nullptr, &label_h);
    l.label = std::max(l.label, label_h);
    l.message = message_height(f, card_w - 2 * l.pad, message, l.message);
    // The sum follows draw_auth_view's order: description, label and input, the confirm pair in
    // setup, toggle, message and button. That makes three gaps, plus one more in setup.
    int card_h = 3 * l.gap + 2 * l.pad + l.description + l.label + l.row + (setup ? l.label + l.row + l.gap : 0) + l.row +
                 l.message + l.row;
    l.card = rect((f.w - card_w) / 2, card_top(f, card_h, l.pad), card_w, card_h);
    return l;
}

void draw_auth_view(tobra_state* st, const tovui_frame& f) {
    bool setup = st->view == tobra_view::VIEW_SETUP;
    if (setup)
        tovui_draw_header(f.win, f.cr, nullptr, tovui_tr("Tobra Vault Setup"), tovui_tr("AES-256-GCM"));
    else
        tovui_draw_header(f.win, f.cr, nullptr, tovui_tr("Tobra Authenticator"), tovui_tr("Locked"));

    int64_t now = tobra::now();
    char line[tobra::msg_size * 2];
    // The lockout countdown replaces the status message only on the unlock screen, and only while
    // now is before lockout_until.
    if (!setup && now < st->lockout_until) {
        int left = static_cast<int>(st->lockout_until - now);
        snprintf(line, sizeof line, tovui_tr("Too many attempts. Wait %ds"), left);
        // Stored so the state holds the countdown value this frame showed, 0 when none.
        st->shown_countdown = left;
    } else {
        snprintf(line, sizeof line, "%s", st->status);
        st->shown_countdown = 0;
    }

    // The layout is computed from the exact message shown, so a long lockout or status line grows
    // the card.
    auth_layout l = layout_auth(f, setup, line);
    int pad = l.pad, gap = l.gap, row = l.row, label = l.label, message = l.message, desc = l.description;
    int card_w = l.card.w, x = l.card.x, y = l.card.y;
    draw_card(f, l.card);

    int ix = x + pad, iw = card_w - 2 * pad, cy = y + pad;
    draw_wrapped(f, rect(ix, cy, iw, desc), auth_description(setup), -1, 0, TOVUI_TEXT_MUTED, TOVUI_PANEL);
    cy += desc + gap;
    draw_label(f, rect(ix, cy, iw, label), setup ? "New Master Key" : "Master Key", -1);
    cy += label;
    // Focus index 0 is the key field and 1 the confirm field in setup. The toggle and the button
    // come next, so their indices are one higher in setup.
    tovui_draw_input(f.win, f.cr, rect(ix, cy, iw, row), tovui_tr("4-128 characters"), st->key_input,
                     !st->show_key, st->auth_focus == 0, hit_id(tobra_hit_kind::HIT_INPUT), 0);
    cy += row + gap;
    if (setup) {
        draw_label(f, rect(ix, cy, iw, label), "Confirm Master Key", -1);
        cy += label;
        tovui_draw_input(f.win, f.cr, rect(ix, cy, iw, row), tovui_tr("Repeat master key"), st->key_confirm,
                         !st->show_key, st->auth_focus == 1, hit_id(tobra_hit_kind::HIT_INPUT), 1);
        cy += row + gap;
    }
    tovui_draw_toggle(f.win, f.cr, rect(ix, cy, iw, row), tovui_tr("Show characters"), st->show_key,
                      hit_id(tobra_hit_kind::HIT_SHOW), 0, st->auth_focus == (setup ? 2 : 1));
    cy += row + gap;

    draw_message(f, rect(ix, cy, iw, message), line);
    cy += message;
    tovui_draw_button(f.win, f.cr, rect(ix, cy, iw, row), tovui_tr(setup ? "Create Encrypted Vault" : "Unlock Vault"),
                      setup ? hit_id(tobra_hit_kind::HIT_CREATE) : hit_id(tobra_hit_kind::HIT_UNLOCK), 0, true, false, st->auth_focus == (setup ? 3 : 2));
}

}  // namespace tobra
