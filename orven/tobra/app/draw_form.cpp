// The account form: a scrollable card of fields over a fixed bottom row.
#include <cairo.h>

#include <algorithm>
#include <cstdio>

#include "orven/tobra/app/draw_common.h"

namespace {

struct form_cursor {
    const tobra_frame& f;
    int x, w, y;

    void label(const char* msgid, int slot = -1) {
        tovui_rect r = tobra_rect(x, y, w, f.s(18));
        if (slot >= 0)
            tovui_draw_text(f.cr, f.theme, r, tovui_tr(msgid), -2, true, 0, f.color(slot));
        else
            tobra_draw_label(f, r, msgid);
        y += f.s(18);
    }
    void gap() { y += f.s(6); }
};

// A row of equal buttons of one kind; indices from first_index.
void choice_row(const tobra_frame& f, form_cursor& c, const char* const* labels, int n, int kind, int first_index,
                int selected, bool translate) {
    int g = f.s(6);
    int bw = (c.w - (n - 1) * g) / n;
    for (int i = 0; i < n; ++i)
        tovui_draw_button(f.win, f.cr, tobra_rect(c.x + i * (bw + g), c.y, bw, f.t(34)),
                          translate ? tovui_tr(labels[i]) : labels[i], kind, first_index + i, false,
                          first_index + i == selected, false);
    c.y += f.t(34);
}

}  // namespace

void tobra_draw_form_view(tobra_state* st, const tobra_frame& f) {
    tovui_draw_header(f.win, f.cr, nullptr, tovui_tr(st->form_index < 0 ? "Add 2FA Account" : "Edit 2FA Account"),
                      tovui_tr("Encrypted"));
    int m = f.s(12), g = f.s(6), bottom_row = f.t(34);
    int vw = std::min(f.s(560), f.W - 2 * m);
    int vh = std::max(f.s(60), f.H - f.t(36) - 3 * m - bottom_row);
    tovui_rect view = tobra_rect((f.W - vw) / 2, f.t(36) + m, vw, vh);
    st->form_rect = view;
    int content = f.t(34) + 2 * m + 3 * f.t(34) + 8 * f.s(18) + 5 * f.t(32) + 9 * g + f.s(24);
    st->form_scroll_max = std::max(0, content - vh);
    st->form_scroll = std::clamp(st->form_scroll, 0, st->form_scroll_max);

    tobra_draw_card(f, view);
    cairo_save(f.cr);
    cairo_rectangle(f.cr, view.x, view.y, view.w, view.h);
    cairo_clip(f.cr);
    form_cursor c{f, view.x + m, view.w - 2 * m, view.y + m - st->form_scroll};
    int field = f.t(32), side = f.s(78);

    int half = (c.w - g) / 2;
    tovui_draw_button(f.win, f.cr, tobra_rect(c.x, c.y, half, f.t(34)), tovui_tr("Paste URI"), TOBRA_HIT_PASTE_URI, 0, false,
                      false, false);
    tovui_draw_button(f.win, f.cr, tobra_rect(c.x + half + g, c.y, half, f.t(34)), tovui_tr("QR / File"),
                      TOBRA_HIT_FORM_IMPORT, 0, false, false, false);
    c.y += f.t(34);
    c.gap();

    c.label("otpauth:// URI (optional)", TOVUI_TEXT_MUTED);
    tovui_draw_input(f.win, f.cr, tobra_rect(c.x, c.y, c.w - side - g, field), tovui_tr("otpauth://totp/..."), st->form_uri,
                     false, st->form_focus == 0, TOBRA_HIT_INPUT, 0);
    tovui_draw_button(f.win, f.cr, tobra_rect(c.x + c.w - side, c.y, side, field), tovui_tr("Parse"), TOBRA_HIT_PARSE, 0,
                      false, false, false);
    c.y += field;
    c.gap();

    c.label("Issuer (e.g. GitHub)");
    tovui_draw_input(f.win, f.cr, tobra_rect(c.x, c.y, c.w, field), tovui_tr("Service or issuer"), st->form_issuer, false,
                     st->form_focus == 1, TOBRA_HIT_INPUT, 1);
    c.y += field;
    c.gap();

    char account_label[160];
    snprintf(account_label, sizeof account_label, "%s (%s)", tovui_tr("Account"), "you@example.com");
    tovui_draw_text(f.cr, f.theme, tobra_rect(c.x, c.y, c.w, f.s(18)), account_label, -2, true, 0, tobra_label_color(f));
    c.y += f.s(18);
    tovui_draw_input(f.win, f.cr, tobra_rect(c.x, c.y, c.w, field), tovui_tr("Username or email"), st->form_account, false,
                     st->form_focus == 2, TOBRA_HIT_INPUT, 2);
    c.y += field;
    c.gap();

    c.label("Secret Key (Base32)");
    tovui_draw_input(f.win, f.cr, tobra_rect(c.x, c.y, c.w - side - g, field), "QRVW5ZAK7MN3TXLE", st->form_secret,
                     !st->form_show_secret, st->form_focus == 3, TOBRA_HIT_INPUT, 3);
    tovui_draw_button(f.win, f.cr, tobra_rect(c.x + c.w - side, c.y, side, field),
                      tovui_tr(st->form_show_secret ? "Hide" : "Show"), TOBRA_HIT_SHOW, 0, false, st->form_show_secret, false);
    c.y += field;
    c.gap();

    static const char* const kTypes[] = {"TOTP", "HOTP"};
    c.label("Token Type");
    choice_row(f, c, kTypes, 2, TOBRA_HIT_TYPE, 0, st->form_type, true);
    c.gap();
    static const char* const kAlgs[] = {"SHA1", "SHA256", "SHA512"};
    c.label("Algorithm");
    choice_row(f, c, kAlgs, 3, TOBRA_HIT_ALGORITHM, 0, st->form_algorithm, true);
    c.gap();
    static const char* const kDigits[] = {"6", "7", "8"};
    c.label("Digits");
    choice_row(f, c, kDigits, 3, TOBRA_HIT_DIGITS, 6, st->form_digits, false);
    c.gap();

    bool hotp = st->form_type == 1;
    c.label(hotp ? "Initial Counter" : "Period (10-3600s)");
    int sw = f.t(36);
    tovui_draw_button(f.win, f.cr, tobra_rect(c.x, c.y, sw, field), "-", TOBRA_HIT_STEP_DOWN, 0, false, false, false);
    tovui_draw_input(f.win, f.cr, tobra_rect(c.x + sw + g, c.y, c.w - 2 * (sw + g), field), hotp ? "0" : "30",
                     hotp ? st->form_counter : st->form_period, false, st->form_focus == 4, TOBRA_HIT_INPUT, 4);
    tovui_draw_button(f.win, f.cr, tobra_rect(c.x + c.w - sw, c.y, sw, field), "+", TOBRA_HIT_STEP_UP, 0, false, false, false);
    c.y += field;
    c.gap();

    if (st->form_status[0])
        tobra_text(f, tobra_rect(c.x, c.y, c.w, f.s(22)), st->form_status, -1, true, 1, TOVUI_DANGER);
    cairo_restore(f.cr);

    int by = f.H - m - bottom_row;
    int bw = (vw - g) / 2;
    tovui_draw_button(f.win, f.cr, tobra_rect(view.x, by, bw, bottom_row), tovui_tr("Cancel"), TOBRA_HIT_FORM_CANCEL, 0, false,
                      false, false);
    tovui_draw_button(f.win, f.cr, tobra_rect(view.x + bw + g, by, bw, bottom_row), tovui_tr("Save Account"),
                      TOBRA_HIT_FORM_SAVE, 0, true, false, false);
}
