// The account form: a scrollable card of fields over a fixed bottom row.
#include <cairo.h>

#include <algorithm>
#include <cstdio>

#include "orven/tobra/app/draw_common.h"
#include "orven/tobra/app/form_layout.h"

namespace tobra {

namespace {

// Carries what each row needs: the frame, the layout, the clipping viewport, the card's inner x
// and width, and top, the screen y of the content's start once the scroll is taken off.
struct form_cursor {
    const tovui_frame& f;
    const form_layout& l;
    tovui_rect view;
    int x, w, top;

    // Layout offsets count from the content's top. With view.y 100 and a scroll of 40, top is 60,
    // so an offset of 50 lands at y 110.
    int at(int offset) const { return top + offset; }
    // A label the scroll has moved partly out of the viewport is left out
    // rather than shown cut; its field below still shows.
    void label(int y, const char* text, int ink_slot) const {
        if (y < view.y || y + l.label > view.y + view.h) return;
        f.text(rect(x, y, w, l.label), text, -2, true, 0, ink_slot, TOVUI_PANEL);
    }
    void label(int y, const char* msgid) const { label(y, tovui_tr(msgid), TOVUI_TEXT_LABEL); }
};

// A labelled row of equal buttons of one kind; indices from first_index.
// Returns the y below it.
int choice_row(const form_cursor& c, int y, const char* label, const char* const* names, int n, int kind,
               int first_index, int selected, bool translate) {
    const tovui_frame& f = c.f;
    c.label(y, label);
    y += c.l.label;
    int g = c.l.gap;
    // Integer division leaves any remainder unused at the right. A width of 300 with three buttons
    // and a gap of 6 gives (300 - 12) / 3 = 96 per button.
    int bw = (c.w - (n - 1) * g) / n;
    for (int i = 0; i < n; ++i)
        tovui_draw_button(f.win, f.cr, rect(c.x + i * (bw + g), y, bw, c.l.button),
                          translate ? tovui_tr(names[i]) : names[i], kind, first_index + i, false,
                          first_index + i == selected, false);
    // The step below (label, button, gap) is the one layout_form counts for each of the three
    // choice rows.
    return y + c.l.button + g;
}

}  // namespace

void draw_form_view(tobra_state* st, const tovui_frame& f) {
    tovui_draw_header(f.win, f.cr, nullptr, tovui_tr(st->form_index < 0 ? "Add 2FA Account" : "Edit 2FA Account"),
                      tovui_tr("Encrypted"));
    // This first pass only yields the margin. It is needed to size the card and then the wrapped
    // message before the real layout.
    form_layout l = layout_form(f.win);
    int m = l.margin, g = l.gap;
    int vw = std::min(f.px(560), f.w - 2 * m);
    l = layout_form(f.win, message_height(f, vw - 2 * m, st->form_status, l.status_h));
    // The viewport gets what the header, the bottom row and three margins leave. It is never less
    // than 60 scaled pixels, so a small window scrolls instead of collapsing.
    int vh = std::max(f.px(60), f.h - f.row(header_row) - 3 * m - l.bottom_row);
    tovui_rect view = rect((f.w - vw) / 2, f.row(header_row) + m, vw, vh);
    st->form_rect = view;
    st->form_scroll_max = std::max(0, l.content_h - vh);
    // This is clamped every frame because a resize or a shorter message can drop the maximum below
    // the current scroll.
    st->form_scroll = std::clamp(st->form_scroll, 0, st->form_scroll_max);
    // The flag is set by tobra::show_form_status. The message's height is only known here, so this
    // is where the form scrolls to it. The flag is then cleared so later frames leave the scroll
    // alone.
    if (st->form_status_due) {
        // The focused field too, where the viewport holds both.
        int k = std::clamp(static_cast<int>(st->form_focus), 0, 4);
        st->form_scroll = scroll_showing(st->form_scroll, vh, st->form_scroll_max, l.element_top[k],
                                         l.status_top + l.status_h);
        st->form_status_due = false;
    }

    draw_card(f, view);
    // Everything up to cairo_restore is clipped to the card, so scrolled rows never paint over the
    // header or the bottom buttons.
    cairo_save(f.cr);
    cairo_rectangle(f.cr, view.x, view.y, view.w, view.h);
    cairo_clip(f.cr);
    form_cursor c{f, l, view, view.x + m, view.w - 2 * m, view.y - st->form_scroll};
    int field = l.field, side = l.side_button;

    int y = c.at(m);
    int half = (c.w - g) / 2;
    tovui_draw_button(f.win, f.cr, rect(c.x, y, half, l.button), tovui_tr("Paste URI"), hit_id(tobra_hit_kind::HIT_PASTE_URI), 0, false,
                      false, false);
    tovui_draw_button(f.win, f.cr, rect(c.x + half + g, y, half, l.button), tovui_tr("QR / File"),
                      hit_id(tobra_hit_kind::HIT_FORM_IMPORT), 0, false, false, false);

    y = c.at(l.element_top[0]);
    c.label(y, tovui_tr("otpauth:// URI (optional)"), TOVUI_TEXT_MUTED);
    y += l.label;
    tovui_draw_input(f.win, f.cr, rect(c.x, y, c.w - side - g, field), tovui_tr("otpauth://totp/..."), st->form_uri,
                     false, st->form_focus == 0, hit_id(tobra_hit_kind::HIT_INPUT), 0);
    tovui_draw_button(f.win, f.cr, rect(c.x + c.w - side, y, side, field), tovui_tr("Parse"), hit_id(tobra_hit_kind::HIT_PARSE), 0,
                      false, false, false);

    y = c.at(l.element_top[1]);
    // This one is passed untranslated because label() translates it. The URI label above is
    // translated by the caller so it can use the muted ink.
    c.label(y, "Issuer (e.g. GitHub)");
    tovui_draw_input(f.win, f.cr, rect(c.x, y + l.label, c.w, field), tovui_tr("Service or issuer"), st->form_issuer,
                     false, st->form_focus == 1, hit_id(tobra_hit_kind::HIT_INPUT), 1);

    y = c.at(l.element_top[2]);
    char account_label[160];
    snprintf(account_label, sizeof account_label, "%s (%s)", tovui_tr("Account"), "you@example.com");
    c.label(y, account_label, TOVUI_TEXT_LABEL);
    tovui_draw_input(f.win, f.cr, rect(c.x, y + l.label, c.w, field), tovui_tr("Username or email"),
                     st->form_account, false, st->form_focus == 2, hit_id(tobra_hit_kind::HIT_INPUT), 2);

    y = c.at(l.element_top[3]);
    c.label(y, "Secret Key (Base32)");
    y += l.label;
    tovui_draw_input(f.win, f.cr, rect(c.x, y, c.w - side - g, field), "QRNZ2MIO1KQ4KDDY", st->form_secret,
                     !st->form_show_secret, st->form_focus == 3, hit_id(tobra_hit_kind::HIT_INPUT), 3);
    tovui_draw_button(f.win, f.cr, rect(c.x + c.w - side, y, side, field),
                      tovui_tr(st->form_show_secret ? "Hide" : "Show"), hit_id(tobra_hit_kind::HIT_SHOW), 0, false, st->form_show_secret, false);
    // Here y equals element_top[3] plus one field block, which is where the choice rows that
    // layout_form counts begin.
    y += field + g;

    static const char* const kTypes[] = {"TOTP", "HOTP"};
    y = choice_row(c, y, "Token Type", kTypes, 2, hit_id(tobra_hit_kind::HIT_TYPE), 0, st->form_type, true);
    static const char* const kAlgs[] = {"SHA1", "SHA256", "SHA512"};
    y = choice_row(c, y, "Algorithm", kAlgs, 3, hit_id(tobra_hit_kind::HIT_ALGORITHM), 0, st->form_algorithm, true);
    static const char* const kDigits[] = {"6", "7", "8"};
    // Digit buttons start at index 6, so a hit index equals the digit count stored in form_digits.
    // The returned y is unused because the next row is placed from element_top[4].
    choice_row(c, y, "Digits", kDigits, 3, hit_id(tobra_hit_kind::HIT_DIGITS), 6, st->form_digits, false);

    // Type 1 is kTypes' second entry. For it the stepper row edits the counter; otherwise it edits
    // the period.
    bool hotp = st->form_type == 1;
    y = c.at(l.element_top[4]);
    c.label(y, hotp ? "Initial Counter" : "Period (10-3600s)");
    y += l.label;
    int sw = l.stepper;
    tovui_draw_button(f.win, f.cr, rect(c.x, y, sw, field), "-", hit_id(tobra_hit_kind::HIT_STEP_DOWN), 0, false, false, false);
    tovui_draw_input(f.win, f.cr, rect(c.x + sw + g, y, c.w - 2 * (sw + g), field), hotp ? "0" : "30",
                     hotp ? st->form_counter : st->form_period, false, st->form_focus == 4, hit_id(tobra_hit_kind::HIT_INPUT), 4);
    tovui_draw_button(f.win, f.cr, rect(c.x + c.w - sw, y, sw, field), "+", hit_id(tobra_hit_kind::HIT_STEP_UP), 0, false, false, false);

    draw_message(f, rect(c.x, c.at(l.status_top), c.w, l.status_h), st->form_status);
    cairo_restore(f.cr);

    // This is drawn after the clip is restored, at a fixed distance above the window's bottom, so
    // it never scrolls.
    int by = f.h - m - l.bottom_row;
    int bw = (vw - g) / 2;
    tovui_draw_button(f.win, f.cr, rect(view.x, by, bw, l.bottom_row), tovui_tr("Cancel"), hit_id(tobra_hit_kind::HIT_FORM_CANCEL), 0,
                      false, false, false);
    tovui_draw_button(f.win, f.cr, rect(view.x + bw + g, by, bw, l.bottom_row), tovui_tr("Save Account"),
                      hit_id(tobra_hit_kind::HIT_FORM_SAVE), 0, true, false, false);
}

}  // namespace tobra
