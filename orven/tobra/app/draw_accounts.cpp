// The account screen: header with the idle-lock countdown, toolbar, the
// searchable list and the detail of the selected account.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "orven/tobra/app/draw_common.h"
#include "orven/tobra/core/otp.h"

namespace tobra {

namespace {

// Maps the algorithm code to its display name: 1 is SHA256, 2 is SHA512, and every other value,
// zero or unknown, falls back to SHA1.
const char* algorithm_name(int32_t a) { return a == 1 ? "SHA256" : (a == 2 ? "SHA512" : "SHA1"); }

// A non-empty issuer titles the row and the detail; an entry with an empty issuer is titled by its
// label instead.
const char* title_of(const tobra_entry& e) { return e.issuer[0] ? e.issuer : e.label; }

// Code text for display ("--- ---" when none) and the seconds left (TOTP).
void display_code(const tobra_entry& e, char out[tobra::code_display_size], int32_t* remaining) {
    // Zero-filled so a failed entry_code leaves no stale digits; the raw code is wiped after
    // formatting, leaving only the display copy in the caller's buffer.
    char code[tobra::code_size] = {};
    *remaining = 0;
    bool ok = entry_code(&e, code, remaining);
    // A null code asks the formatter for the placeholder text instead of digits.
    tobra_format_code_display(ok ? code : nullptr, out);
    tobra::wipe(code, sizeof code);
}

// Colours the detail code. Type 1 entries (shown as HOTP) have no countdown and stay in the focus
// colour. A TOTP code turns TOVUI_COLOR26 at 10 seconds or less and danger at 5 or less, so 7
// seconds left gives COLOR26 and 3 gives danger.
int code_color_slot(const tobra_entry& e, int32_t remaining) {
    if (e.type == 1) return TOVUI_FOCUS;
    if (remaining <= 5) return TOVUI_DANGER;
    if (remaining <= 10) return TOVUI_COLOR26;
    return TOVUI_FOCUS;
}

void draw_header(tobra_state* st, const tovui_frame& f) {
    tovui_draw_header(f.win, f.cr, nullptr, tovui_tr("Tobra Authenticator"), header_subtitle(st, tobra::now()).c_str());
}

// Returns the bottom of the toolbar.
int draw_toolbar(const tovui_frame& f) {
    // At unit scale: margin 10, gap 8, button height 32. The toolbar starts one margin below the
    // header row.
    int m = f.px(10), g = f.px(8), bh = f.row(32);
    int y = f.row(header_row) + m;
    if (toolbar_one_row(f)) {
        // Four equal buttons share the width less two margins and three gaps; an 800 px frame
        // gives (800 - 20 - 24) / 4 = 189 each.
        int bw = (f.w - 2 * m - 3 * g) / 4;
        // Button i reports hit_id(HIT_ADD) + i, so the hit kinds for the four actions must follow
        // HIT_ADD in label order. Only the first button is drawn as primary.
        for (int i = 0; i < 4; ++i)
            tovui_draw_button(f.win, f.cr, rect(m + i * (bw + g), y, bw, bh), tovui_tr(kToolbarWide[i]),
                              hit_id(tobra_hit_kind::HIT_ADD) + i, 0, i == 0, false, false);
        return y + bh;
    }
    // Two columns of two rows, with px(6) between the rows; i / 2 picks the row and i % 2 the
    // column.
    int bw = (f.w - 2 * m - g) / 2;
    for (int i = 0; i < 4; ++i) {
        int row = i / 2, col = i % 2;
        tovui_draw_button(f.win, f.cr, rect(m + col * (bw + g), y + row * (bh + f.px(6)), bw, bh),
                          tovui_tr(kToolbarNarrow[i]), hit_id(tobra_hit_kind::HIT_ADD) + i, 0, i == 0, false, false);
    }
    // The bottom counts both rows and the gap between them.
    return y + 2 * bh + f.px(6);
}

void draw_account_list(tobra_state* st, const tovui_frame& f, tovui_rect r, bool show_codes) {
    // Recorded on the state at each draw; draw_accounts_view resets it to empty first, so a frame
    // without a list leaves none.
    st->list_rect = r;
    draw_card(f, r);
    int in = f.px(8), sh = f.row(30);
    tovui_rect search = rect(r.x + in, r.y + in, r.w - 2 * in, sh);
    // A non-empty search narrows the input by one square of the input's height plus a 4 px gap,
    // which holds the clear button drawn beside it.
    if (st->search[0]) search.w -= sh + f.px(4);
    tovui_draw_input(f.win, f.cr, search, tovui_tr("Search accounts..."), st->search, false, st->search_focused,
                     hit_id(tobra_hit_kind::HIT_SEARCH), 0);
    if (st->search[0])
        tovui_draw_button(f.win, f.cr, rect(search.x + search.w + f.px(4), search.y, sh, sh), "×",
                          hit_id(tobra_hit_kind::HIT_SEARCH_CLEAR), 0, false, false, false);
    int top = search.y + sh + in;
    int space = r.y + r.h - in - top;
    // With under 30 px below the search field, neither rows nor hint are drawn, and the scroll
    // values are left as they were.
    if (space < f.px(30)) return;
    int rh = f.row(50), pitch = rh + f.px(6), rw = r.w - 2 * in;
    // With no matching entries the scroll is reset, and the hint tells an empty vault apart from a
    // filter that matches nothing.
    if (st->filter_count == 0) {
        st->list_scroll = st->list_scroll_max = 0;
        // Two lines where a narrow list or a large text needs them.
        const char* hint =
            tovui_tr(st->vault.count > 0 ? "No accounts match your filter." : "No 2FA accounts yet. Add or import one.");
        int hint_h = std::max(f.px(48), wrapped_height(f, rw, hint, -1));
        draw_wrapped(f, rect(r.x + in, search.y + sh + f.px(12), rw, hint_h), hint, -1, 1, TOVUI_TEXT_MUTED,
                           TOVUI_PANEL);
        return;
    }
    // Rows are spaced by pitch, but the last has no gap after it. Five rows of 50 with pitch 56
    // total 274, so 200 px of space gives list_scroll_max 74.
    int total = st->filter_count * pitch - f.px(6);
    st->list_scroll_max = std::max(0, total - space);
    // Clamping here keeps a stored offset valid after the list shrinks or the window grows.
    st->list_scroll = std::clamp(st->list_scroll, 0, st->list_scroll_max);
    cairo_save(f.cr);
    // The clip keeps partly scrolled rows from drawing over the search field or the card's bottom
    // padding.
    cairo_rectangle(f.cr, r.x + in, top, rw, space);
    cairo_clip(f.cr);
    for (int i = 0; i < st->filter_count; ++i) {
        int y = top + i * pitch - st->list_scroll;
        // Rows wholly above or below the visible band are skipped, so they compute no code and add
        // no hit area.
        if (y + rh <= top || y >= top + space) continue;
        // filter holds indexes into vault.entries, so the selection is compared with idx, not with
        // the row position i.
        int idx = st->filter[i];
        const tobra_entry& e = st->vault.entries[idx];
        tovui_rect row = rect(r.x + in, y, rw, rh);
        if (idx == st->selection) {
            tovui_fill_round(f.cr, row, f.px(6), f.color(TOVUI_COLOR21));
            tovui_stroke_round(f.cr, row, f.px(6), 1.5, f.color(TOVUI_FOCUS));
            // A 4 px accent bar on the left edge, inset 6 px top and bottom, marks the selected
            // row beside its focus outline.
            tovui_fill_rect(f.cr, rect(row.x, y + f.px(6), f.px(4), rh - 2 * f.px(6)), f.color(TOVUI_FOCUS));
        } else {
            tovui_fill_round(f.cr, row, f.px(6), f.color(TOVUI_DISPLAY));
            tovui_stroke_round(f.cr, row, f.px(6), 1, f.color(TOVUI_BORDER));
        }
        bool selected = idx == st->selection;
        // The row's fill slot is passed to the text calls so the ink is made readable on the
        // colour actually behind it.
        int fill = selected ? TOVUI_COLOR21 : TOVUI_DISPLAY;
        int tx = row.x + f.px(10);
        int code_w = 0;
        char shown[tobra::code_display_size] = {};
        int32_t left = 0;
        if (show_codes) {
            display_code(e, shown, &left);
            // Larger text scales need more than the nominal code width.
            int text_w = tovui_text_width(f.cr, f.theme, shown, -1, true);
            // The code column is at least 82 px, widens to the measured code plus 10 px at larger
            // text scales, and never takes more than half the row.
            code_w = std::min(std::max(f.px(82), text_w + f.px(10)), row.w / 2);
        }
        // The title gets what remains after the 10 px left inset, a 6 px gap and the code column;
        // with codes hidden, code_w is 0 and it gets the whole row less those insets.
        int tw = row.w - f.px(10) - f.px(6) - code_w;
        // An entry without an account name falls back to its type name as the subtitle.
        const char* subtitle = e.account[0] ? e.account : tovui_tr(e.type == 1 ? "HOTP" : "TOTP");
        if (selected) {
            // Title and subtitle in the one ink of the selection.
            const tovui_color ink = f.fill_ink(f.color(fill));
            tovui_draw_text(f.cr, f.theme, rect(tx, y + f.px(6), tw, f.px(20)), title_of(e), 0, true, 0, ink);
            tovui_draw_text(f.cr, f.theme, rect(tx, y + f.px(26), tw, f.px(18)), subtitle, -2, false, 0, ink);
        } else {
            f.text(rect(tx, y + f.px(6), tw, f.px(20)), title_of(e), 0, true, 0, TOVUI_TEXT, fill);
            f.text(rect(tx, y + f.px(26), tw, f.px(18)), subtitle, -2, false, 0, TOVUI_TEXT_MUTED, fill);
        }
        if (show_codes) {
            row_code_look look = row_code_look_for(f, e, left, selected);
            // The code box is right-aligned with a 6 px inset and sits 14 px down in the 50 px
            // row.
            tovui_rect box = rect(row.x + row.w - f.px(6) - code_w, y + f.px(14), code_w, f.px(22));
            if (look.on_display_chip) tovui_fill_round(f.cr, box, f.px(4), f.color(TOVUI_DISPLAY));
            tovui_draw_text(f.cr, f.theme, rect(box.x, box.y, box.w - f.px(4), box.h), shown, -1, true, 2, look.ink);
        }
        // The displayed code is wiped from the stack after each row, whether or not codes were
        // shown.
        tobra::wipe(shown, sizeof shown);
        // The hit area covers only the visible part of the row, so a row cut by the clip cannot be
        // clicked over the search field or outside the list.
        int vis_top = std::max(y, top), vis_bottom = std::min(y + rh, top + space);
        tovui_hit_add(f.win, rect(row.x, vis_top, row.w, vis_bottom - vis_top), hit_id(tobra_hit_kind::HIT_ROW), idx);
    }
    cairo_restore(f.cr);
}

// The large code, in pango, shrunk until it fits the box.
void draw_big_code(const tovui_frame& f, tovui_rect box, const char* text, int slot, int iw) {
    // Sizes come from the theme's base font. A base under 5 starts at 36 and stops at 12;
    // otherwise it starts at base + 26 and stops at base + 2.
    int base = f.theme->base_font_px;
    int size = base < 5 ? 36 : base + 26;
    int min_size = base < 5 ? 12 : base + 2;
    // The limits keep at least 24 and 16 px even in tiny boxes, so the shrink loop always has a
    // positive target.
    int max_w = std::max(24, iw - f.px(16)), max_h = std::max(16, box.h - f.px(8));
    PangoLayout* layout = pango_cairo_create_layout(f.cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, f.theme->font_family[0] ? f.theme->font_family : "monospace");
    pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_layout_set_text(layout, text, -1);
    int tw = 0, th = 0;
    // Shrinks by 2 per step until the layout fits both limits or the next step would pass the
    // minimum. With base 14 it tries 40, 38 and so on, and stops at 16 even if the text still
    // overflows.
    for (;; size -= 2) {
        pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_layout_get_pixel_size(layout, &tw, &th);
        if ((tw <= max_w && th <= max_h) || size - 2 < min_size) break;
    }
    // The required contrast depends on the final size, so the ink is chosen only after the loop
    // has settled it.
    tovui_color ink = tovui_readable_ink(f.color(slot), f.color(TOVUI_DISPLAY), tovui_min_contrast(size, true));
    // Centring uses the logical size from the loop, which may be larger than the box once the
    // minimum is reached.
    double x = box.x + (box.w - tw) / 2.0, y = box.y + (box.h - th) / 2.0;
    PangoRectangle shown;
    pango_layout_get_pixel_extents(layout, &shown, nullptr);
    // Reports the inked extents, offset from the centred origin. The flag is set when the logical
    // size still spills past the box.
    tovui_note_text(f.cr, rect(static_cast<int>(x) + shown.x, static_cast<int>(y) + shown.y, shown.width, shown.height),
                    text, size, true, ink, tw > box.w || th > box.h);
    tovui_set_source(f.cr, ink);
    cairo_move_to(f.cr, x, y);
    pango_cairo_show_layout(f.cr, layout);
    // The font description and the layout were both created in this call and are released after
    // drawing.
    pango_font_description_free(font);
    g_object_unref(layout);
}

void draw_hero_detail(tobra_state* st, const tovui_frame& f, tovui_rect r, bool compact) {
    draw_card(f, r);
    // iw is the width inside a 12 px padding; under 80 px only the bare card is drawn.
    int p = f.px(12), iw = r.w - 2 * p;
    if (iw < f.px(80)) return;
    int x = r.x + p, y = r.y + p, bottom = r.y + r.h - p;
    // The compact detail, shown in place of the list, gets a button back to the accounts.
    if (compact) {
        tovui_draw_button(f.win, f.cr, rect(x, y, std::min(f.px(120), iw / 2), f.row(30)), tovui_tr("Accounts"),
                          hit_id(tobra_hit_kind::HIT_BACK), 0, false, false, false);
        y += f.row(30) + f.px(8);
    }
    if (!has_selection(st)) {
        // Two lines where a narrow detail or a large text needs them.
        const char* hint = tovui_tr("Select an account or add a new one.");
        // The hint band is at least 40 px high and centred on the whole card, not below the back
        // button.
        int band = std::max(f.px(40), wrapped_height(f, iw, hint, -1));
        draw_wrapped(f, rect(x, r.y + (r.h - band) / 2, iw, band), hint, -1, 1, TOVUI_TEXT_MUTED, TOVUI_PANEL);
        return;
    }
    const tobra_entry& e = st->vault.entries[st->selection];
    const char* title = title_of(e);
    f.text(rect(x, y, iw, f.px(26)), title, 3, true, 0, TOVUI_TEXT, TOVUI_PANEL);
    y += f.px(26);
    // The account line is skipped when empty or equal to the title, so no line repeats the title.
    if (e.account[0] && strcmp(e.account, title) != 0) {
        f.text(rect(x, y, iw, f.px(20)), e.account, -1, false, 0, TOVUI_TEXT_MUTED, TOVUI_PANEL);
        y += f.px(20);
    }
    char params[160];
    if (e.type == 1)
        snprintf(params, sizeof params, "%s · %s · %d · #%llu", tovui_tr("HOTP"), tovui_tr(algorithm_name(e.algorithm)),
                 e.digits, static_cast<unsigned long long>(e.counter));
    else
        snprintf(params, sizeof params, "%s · %s · %d · %ds", tovui_tr("TOTP"), tovui_tr(algorithm_name(e.algorithm)),
                 e.digits, e.period);
    f.text(rect(x, y, iw, f.px(18)), params, -2, false, 0, TOVUI_COLOR25, TOVUI_PANEL);
    y += f.px(18) + f.px(10);

    // The space for the code box leaves room below it for the counter or countdown and the
    // buttons, estimated as the header row height plus 34 px.
    int room = bottom - f.row(header_row) - f.px(34) - y;
    // The box height follows the room between 78 and 110 px: room 95 gives 95, room 200 gives 110,
    // and room 60 still gives 78, which pushes the later rows down.
    int box_h = room > f.px(78) ? std::min(room, f.px(110)) : f.px(78);
    box_h = std::max(box_h, f.px(54));
    char shown[tobra::code_display_size];
    int32_t left = 0;
    // left comes from the same call that produced the code, so the colour, the bar and the text
    // agree.
    display_code(e, shown, &left);
    int code_slot = code_color_slot(e, left);
    tovui_color code_color = f.color(code_slot);
    tovui_rect box = rect(x, y, iw, box_h);
    tovui_fill_round(f.cr, box, f.px(8), f.color(TOVUI_DISPLAY));
    tovui_stroke_round(f.cr, box, f.px(8), 1.5, code_color);
    // Clicking the code box copies the selected entry's code.
    tovui_hit_add(f.win, box, hit_id(tobra_hit_kind::HIT_COPY), st->selection);
    draw_big_code(f, box, shown, code_slot, iw);
    tobra::wipe(shown, sizeof shown);
    y += box_h + f.px(8);

    char line[96];
    if (e.type == 1) {
        snprintf(line, sizeof line, tovui_tr("HOTP counter: %llu"), static_cast<unsigned long long>(e.counter));
        f.text(rect(x, y, iw, f.px(22)), line, -1, false, 1, TOVUI_TEXT_MUTED, TOVUI_PANEL);
        y += f.px(22);
    } else {
        int bar = f.px(6);
        tovui_fill_round(f.cr, rect(x, y, iw, bar), bar / 2.0, f.color(TOVUI_DISPLAY));
        // A period under 1 is treated as 30, so the fraction never divides by zero or by a
        // negative.
        int period = e.period < 1 ? 30 : e.period;
        // Example: 12 s left of 30 in a 300 px bar fills 120 px. A fill that rounds to 0 px is not
        // drawn.
        double frac = std::clamp(static_cast<double>(left) / period, 0.0, 1.0);
        int fill = static_cast<int>(iw * frac);
        if (fill > 0) tovui_fill_round(f.cr, rect(x, y, fill, bar), bar / 2.0, code_color);
        y += bar + f.px(6);
        snprintf(line, sizeof line, tovui_tr("Expires in %ds"), left);
        f.text(rect(x, y, iw, f.px(18)), line, -1, false, 1, TOVUI_TEXT_MUTED, TOVUI_PANEL);
        y += f.px(18);
    }

    int bh = f.row(34), g = f.px(6);
    // The buttons sit at the card's bottom unless the content above reaches lower, in which case
    // they follow 4 px below it.
    int by = std::max(bottom - bh, y + f.px(4));
    // HOTP gets four buttons on one row only when the inner width is at least 320 px and every
    // label fits its quarter. Their hit ids run up from HIT_COPY in kHotpButtons order.
    if (e.type == 1 && iw >= f.px(320) && labels_fit(f, kHotpButtons, 4, (iw - 3 * g) / 4)) {
        int bw = (iw - 3 * g) / 4;
        for (int i = 0; i < 4; ++i)
            tovui_draw_button(f.win, f.cr, rect(x + i * (bw + g), by, bw, bh), tovui_tr(kHotpButtons[i]), hit_id(tobra_hit_kind::HIT_COPY) + i,
                              0, i == 0, false, false);
    } else if (e.type == 1) {
        int bw = (iw - g) / 2;
        // The two-row HOTP layout places the upper row one row and gap above the bottom row, but
        // never above the content; by is then set below that upper row.
        int upper = std::max(by - bh - g, y + f.px(4));
        by = upper + bh + g;
        tovui_draw_button(f.win, f.cr, rect(x, upper, bw, bh), tovui_tr("Copy"), hit_id(tobra_hit_kind::HIT_COPY), 0, true, false, false);
        tovui_draw_button(f.win, f.cr, rect(x + bw + g, upper, bw, bh), tovui_tr("Next +1"), hit_id(tobra_hit_kind::HIT_NEXT), 0, false,
                          false, false);
        tovui_draw_button(f.win, f.cr, rect(x, by, bw, bh), tovui_tr("Edit"), hit_id(tobra_hit_kind::HIT_EDIT), 0, false, false, false);
        tovui_draw_button(f.win, f.cr, rect(x + bw + g, by, bw, bh), tovui_tr("Delete"), hit_id(tobra_hit_kind::HIT_DELETE_ACCOUNT), 0, false,
                          false, false);
    } else {
        // TOTP entries have no Next button, so three buttons share the width.
        int bw = (iw - 2 * g) / 3;
        const char* labels[] = {"Copy", "Edit", "Delete"};
        const int kinds[] = {hit_id(tobra_hit_kind::HIT_COPY), hit_id(tobra_hit_kind::HIT_EDIT), hit_id(tobra_hit_kind::HIT_DELETE_ACCOUNT)};
        for (int i = 0; i < 3; ++i)
            tovui_draw_button(f.win, f.cr, rect(x + i * (bw + g), by, bw, bh), tovui_tr(labels[i]), kinds[i], 0, i == 0,
                              false, false);
    }
}

}  // namespace

const char* const kToolbarWide[4] = {"Add Account", "Import QR / File", "Master Key", "Lock Vault"};
const char* const kToolbarNarrow[4] = {"Add Account", "Import", "Master Key", "Lock Vault"};
const char* const kHotpButtons[4] = {"Copy", "Next +1", "Edit", "Delete"};

// Measured on the translated label, so the width needed changes with the language as well as the
// text scale.
int button_need(const tovui_frame& f, const char* msgid, bool bold) {
    return tovui_button_width(f.win, f.cr, tovui_tr(msgid), bold);
}

bool labels_fit(const tovui_frame& f, const char* const* labels, int n, int w) {
    // Every label is measured in bold, the primary button's weight, so the test holds whichever
    // button is primary.
    for (int i = 0; i < n; ++i)
        if (button_need(f, labels[i], true) > w) return false;
    return true;
}

bool toolbar_one_row(const tovui_frame& f) {
    int m = f.px(10), g = f.px(8), bw = (f.w - 2 * m - 3 * g) / 4;
    // Windows at or under narrow_max_width always get two rows, before any label is measured.
    if (f.w <= narrow_max_width) return false;
    for (int i = 0; i < 4; ++i)
        if (button_need(f, kToolbarWide[i], i == 0) > bw) return false;  // the first is primary, in bold
    return true;
}

std::string header_subtitle_text(int count, int seconds_left) {
    char sub[128];
    // Minutes and zero-padded seconds, so 125 seconds left shows as 2:05.
    snprintf(sub, sizeof sub, "%d %s · %d:%02d", count, tovui_trn("key", "keys", count), seconds_left / 60,
             seconds_left % 60);
    return sub;
}

std::string header_subtitle(const tobra_state* st, int64_t now) {
    // With no recorded activity (last_activity 0 or less), the full idle time is shown.
    int left = idle_lock_seconds;
    if (st->last_activity > 0) {
        int64_t idle = now - st->last_activity;
        // Idle time past the limit clamps the countdown to 0. With a 300-second limit and 40
        // seconds idle, it shows 4:20.
        left = idle <= idle_lock_seconds ? idle_lock_seconds - static_cast<int>(idle) : 0;
        if (left < 0) left = 0;
    }
    return header_subtitle_text(st->vault.count, left);
}

int detail_min_height(const tovui_frame& f, int width, bool compact) {
    // Follows draw_hero_detail's vertical steps so a caller can tell whether a detail card of this
    // width fits.
    int p = f.px(12), iw = width - 2 * p, g = f.px(6), bh = f.row(34);
    int h = 2 * p + (compact ? f.row(30) + f.px(8) : 0);
    // The account line is counted as if present, so the result covers every entry.
    h += f.px(26) + f.px(20) + f.px(18) + f.px(10);  // title, account, parameters
    h += f.px(78) + f.px(8);                           // the code box at its least
    // The taller of the HOTP counter line and the TOTP bar with its gap and time text.
    h += std::max(f.px(22), 2 * f.px(6) + f.px(18));   // HOTP counter or TOTP bar and time
    h += f.px(4);
    bool hotp_one_row = iw >= f.px(320) && labels_fit(f, kHotpButtons, 4, (iw - 3 * g) / 4);
    // The buttons take one row under the same test draw_hero_detail uses, else two rows with a
    // gap.
    return h + (hotp_one_row ? bh : 2 * bh + g);
}

row_code_look row_code_look_for(const tovui_frame& f, const tobra_entry& e, int32_t remaining, bool selected) {
    // The selected row's accent fill leaves no room for a red the eye
    // reads as red, so its code sits on the display colour as in the
    // other rows, and turns red with theirs.
    int fill = TOVUI_DISPLAY;
    // Unlike the detail code, list codes skip the amber step: only a TOTP entry with 5 seconds or
    // less turns to danger.
    int slot = e.type != 1 && remaining <= 5 ? TOVUI_DANGER : TOVUI_FOCUS;
    // The ink is made readable against the display colour in every row, since the selected row's
    // chip paints that colour behind its code.
    return row_code_look{selected, f.ink_on(f.color(slot), f.color(fill), -1, true)};
}

void draw_accounts_view(tobra_state* st, const tovui_frame& f) {
    // Stamps the second of this draw on the state.
    st->last_drawn_second = tobra::now();
    st->list_rect = tovui_rect{0, 0, 0, 0};
    draw_header(st, f);
    int bar_bottom = draw_toolbar(f);
    int m = f.px(10), g = f.px(8);
    // The content area starts one margin below the toolbar and keeps a margin on the sides and at
    // the bottom.
    tovui_rect content = rect(m, bar_bottom + m, f.w - 2 * m, f.h - m - (bar_bottom + m));
    // With under 80 px of content height, only the header and toolbar are drawn.
    if (content.h < f.px(80)) return;
    if (!wide_layout(f.w, f.h)) {
        // Narrow windows show one pane. It is the detail when compact_detail is set and an entry
        // is selected, else the list, which shows codes only above codeless_max_width.
        if (st->compact_detail && has_selection(st))
            draw_hero_detail(st, f, content, true);
        else
            draw_account_list(st, f, content, f.w > codeless_max_width);
        return;
    }
    // The list takes 42% of the width, kept within 230 to 330 px: 700 px gives 294, 1000 gives
    // 330. The detail takes the rest after a gap.
    int list_w = std::clamp(f.w * 42 / 100, f.px(230), f.px(330));
    draw_account_list(st, f, rect(content.x, content.y, list_w, content.h), true);
    draw_hero_detail(st, f, rect(content.x + list_w + g, content.y, content.w - list_w - g, content.h), false);
}

}  // namespace tobra
