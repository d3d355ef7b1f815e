// The window's least size: every screen's controls inside it and its labels
// whole, from the screens' own layouts at the theme's text size.
#include "orven/tobra/app/min_size.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "orven/tobra/app/draw_common.h"
#include "orven/tobra/app/form_layout.h"
#include "orven/tobra/core/otp.h"

namespace tobra {

namespace {

struct measure {
    const tovui_frame& f;

    int text(const char* s, int step, bool bold) const { return tovui_text_width(f.cr, f.theme, s, step, bold); }
    int tr(const char* msgid, int step, bool bold) const { return text(tovui_tr(msgid), step, bold); }
    int widest(std::initializer_list<const char*> msgids, int step, bool bold) const {
        int w = 0;
        for (const char* id : msgids) w = std::max(w, tr(id, step, bold));
        return w;
    }
    int button(std::initializer_list<const char*> msgids, bool bold) const {
        int w = 0;
        for (const char* id : msgids) w = std::max(w, button_need(f, id, bold));
        return w;
    }
    // A focused input that shows each placeholder whole.
    int input(std::initializer_list<const char*> placeholders) const {
        int w = 0;
        for (const char* id : placeholders) w = std::max(w, tovui_input_width(f.win, f.cr, tovui_tr(id), true));
        return w;
    }
    // A toggle's label leaves room for the insets and the pill.
    int toggle(const char* msgid) const { return tr(msgid, -1, false) + 3 * f.px(8) + 2 * f.px(22) - f.px(4); }
    int header(const char* title, const std::string& subtitle) const {
        return tovui_header_width(f.win, f.cr, tovui_tr(title), subtitle.c_str());
    }
};

// The longest messages of the setup, unlock and change-key cards and of the
// form: the screens make room for the one that wraps over the most lines.
constexpr const char* kCardMessages[] = {
    "System password verifier (orven-checkpw) unavailable", "Master key cannot match your system login password",
    "Failed to verify against login password", "Failed to start system password check",
    "Malformed OTP parameters in vault"};
constexpr const char* kFormMessages[] = {"Install zbarimg to scan QR images, or import a .uri/.txt file",
                                         "Unsupported algorithm (use SHA1, SHA256, or SHA512)",
                                         "Unsupported OTP type (use totp or hotp)",
                                         "Secret contains non-Base32 characters"};

int min_width(const tovui_frame& f) {
    measure m{f};
    int w = 0;
    auto need = [&w](int v) { w = std::max(w, v); };

    need(m.header("Tobra Vault Setup", tovui_tr("AES-256-GCM")));
    need(m.header("Tobra Authenticator", tovui_tr("Locked")));
    need(m.header("Tobra Authenticator", header_subtitle_text(max_entries, idle_lock_seconds)));
    need(m.header("Add 2FA Account", tovui_tr("Encrypted")));
    need(m.header("Edit 2FA Account", tovui_tr("Encrypted")));
    need(m.header("Change Master Key", tovui_tr("Re-encrypt Vault")));
    need(m.header("Delete Account", tovui_tr("Confirm")));

    // Setup, unlock and change-key cards, at their wider padding.
    int card_pad = f.px(14);
    int card = std::max({m.widest({"New Master Key", "Confirm Master Key", "Master Key"}, -1, true),
                         m.widest({"Current Master Key", "New Master Key", "Confirm New Master Key"}, -2, true),
                         m.input({"4-128 characters", "Repeat master key", "Current master key", "Repeat new master key"}),
                         m.toggle("Show characters"), m.button({"Create Encrypted Vault", "Unlock Vault"}, true),
                         2 * m.button({"Cancel", "Save Key"}, true) + f.px(8)});
    need(card + 4 * card_pad);

    // Account screen: the two-row toolbar, the list's search and codes, the
    // compact detail's rows.
    int margin = f.px(10), in = f.px(8);
    need(2 * m.button({"Add Account", "Import", "Master Key", "Lock Vault"}, true) + 2 * margin + f.px(8));
    need(m.input({"Search accounts..."}) + 2 * margin + 2 * in);
    char widest_code[code_display_size];
    tobra_format_code_display("88888888", widest_code);
    need(2 * (m.text(widest_code, -1, true) + f.px(10)) + 2 * margin + 2 * in);
    int g = f.px(6);
    char hotp_line[96];
    snprintf(hotp_line, sizeof hotp_line, tovui_tr("HOTP counter: %llu"), 999999ULL);
    char expires[96];
    snprintf(expires, sizeof expires, tovui_tr("Expires in %ds"), 30);
    std::string totp_params = std::string(tovui_tr("TOTP")) + " · " + tovui_tr("SHA512") + " · 8 · 3600s";
    std::string hotp_params = std::string(tovui_tr("HOTP")) + " · " + tovui_tr("SHA512") + " · 8 · #999999";
    int detail = std::max({3 * m.button({"Copy", "Edit", "Delete"}, true) + 2 * g,
                           2 * m.button({"Copy", "Next +1", "Edit", "Delete"}, true) + g,
                           2 * m.button({"Accounts"}, false), m.text(totp_params.c_str(), -2, false),
                           m.text(hotp_params.c_str(), -2, false), m.text(hotp_line, -1, false),
                           m.text(expires, -1, false)});
    need(detail + 2 * f.px(12) + 2 * margin);

    // The account form's rows inside its card.
    form_layout l = layout_form(f.win);
    char account_label[160];
    snprintf(account_label, sizeof account_label, "%s (%s)", tovui_tr("Account"), "you@example.com");
    int row = std::max({m.widest({"otpauth:// URI (optional)", "Issuer (e.g. GitHub)", "Secret Key (Base32)",
                                  "Token Type", "Algorithm", "Digits", "Period (10-3600s)", "Initial Counter"},
                                 -2, true),
                        m.text(account_label, -2, true), m.input({"Service or issuer", "Username or email"}),
                        m.input({"otpauth://totp/...", "QRVW5ZAK7MN3TXLE"}) + l.side_button + l.gap,
                        2 * m.button({"Paste URI", "QR / File", "TOTP", "HOTP"}, false) + l.gap,
                        3 * m.button({"SHA1", "SHA256", "SHA512", "6", "7", "8"}, false) + 2 * l.gap,
                        m.input({"30", "0"}) + 2 * (l.stepper + l.gap)});
    need(row + 2 * l.margin + 2 * f.px(12));
    need(2 * m.button({"Cancel", "Save Account"}, true) + l.gap + 2 * f.px(12));

    // Delete confirmation: its two buttons.
    need(2 * m.button({"Cancel", "Delete"}, true) + f.px(8) + 4 * f.px(16));
    return w;
}

// The height every screen needs at the frame's size (the size decides
// between compact and roomy rows).
int height_need(const tovui_frame& f) {
    int header = f.row(header_row);
    int h = 0;
    auto need = [&h](int v) { h = std::max(h, v); };

    for (const char* msgid : kCardMessages) {
        for (bool setup : {true, false}) {
            auth_layout a = layout_auth(f, setup, tovui_tr(msgid));
            need(header + a.pad + a.card.h);
        }
        chkey_layout c = layout_chkey(f, tovui_tr(msgid));
        need(header + c.pad + c.card.h);
    }

    // Account screen: one row of the list, or its empty hint, and the detail.
    int margin = f.px(10), in = f.px(8);
    int toolbar = toolbar_one_row(f) ? f.row(32) : 2 * f.row(32) + f.px(6);
    int content_w = f.w - 2 * margin;
    bool wide = wide_layout(f.w, f.h);
    int list_w = wide ? std::clamp(f.w * 42 / 100, f.px(230), f.px(330)) : content_w;
    int detail_w = wide ? content_w - list_w - f.px(8) : content_w;
    int hint = 0;
    for (const char* msgid : {"No accounts match your filter.", "No 2FA accounts yet. Add or import one."})
        hint = std::max(hint, wrapped_height(f, list_w - 2 * in, tovui_tr(msgid), -1));
    int list = in + f.row(30) + std::max(in + f.row(50), f.px(12) + std::max(f.px(48), hint)) + in;
    int content = std::max({f.px(80), list, detail_min_height(f, detail_w, !wide)});
    need(header + margin + toolbar + margin + content + margin);

    // Account form: a field with its label, or the message, in the viewport
    // over the bottom row.
    form_layout l = layout_form(f.win);
    int viewport = std::max(f.px(60), l.element_bottom(0) - l.element_top[0]);
    int form_w = std::min(f.px(560), f.w - 2 * l.margin) - 2 * l.margin;
    for (const char* msgid : kFormMessages)
        viewport = std::max(viewport, message_height(f, form_w, tovui_tr(msgid), l.status_h));
    need(header + 3 * l.margin + viewport + l.bottom_row);

    // Delete confirmation, with room for a title of two lines.
    delete_layout d = layout_delete(f, tovui_tr("Delete '%s'?"),
                                    tovui_tr("This 2FA secret will be permanently removed from your encrypted vault."), 2);
    need(header + 2 * d.pad + d.card.h);
    return h;
}

}  // namespace

window_size min_window_size(tovui_window* win, cairo_t* cr) {
    tovui_frame f = tovui_frame::of(win, cr, 0, 0);
    f.w = min_width(f);
    // Screens change their rows with the height: settle on a height that
    // holds every screen in the rows it then has.
    f.h = 0;
    for (int i = 0; i < 4; ++i) {
        int h = height_need(f);
        if (h <= f.h) break;
        f.h = h;
    }
    return window_size{f.w, f.h};
}

}  // namespace tobra
