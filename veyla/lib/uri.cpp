/*
 * Builds mailto: and tel: URIs by filtering and escaping the bytes of user-entered text, offers
 * two string utilities, and launches a URI with an external opener. open_uri looks for xdg-open
 * and then gio through find_executable, builds an argument vector and hands it to
 * base::spawn_detached, so it returns without waiting. A failure gives false, plus a translated
 * message when the caller passes an error pointer.
 */
#include "veyla/lib/uri.h"

#include "base/path_search.h"
#include "base/process.h"
#include "veyla/lib/i18n.h"
#include "veyla/lib/text.h"

namespace veyla {

namespace {

// Bytes copied into a mailto URI unchanged. '@' is among them, so the separator is never escaped.
bool is_mail_plain(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.' || c == '_' || c == '@';
}

// A null pointer means the caller wants no message.
void set_error(std::string* error, const char* msgid) {
    if (error) *error = tr(msgid);
}

}  // namespace

std::string mailto_uri(const std::string& address) {
    std::string s = trim_spaces(address);
    if (s.empty()) return "";
    if (s.size() >= 7 && iequals(std::string_view(s).substr(0, 7), "mailto:")) {
        s = trim_spaces(std::string_view(s).substr(7));
        if (s.empty()) return "";
    }
    const std::size_t at = s.find('@');
    // The first '@' needs at least one byte on each side, so "@x.de", "anna@" and "anna" all give
    // "".
    if (at == std::string::npos || at == 0 || at == s.size() - 1) return "";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "mailto:";
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (is_mail_plain(c)) {
            out.push_back(ch);
        } else if (c > 0x20 && c != 0x7F) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::string tel_uri(const std::string& phone) {
    const std::string s = trim_spaces(phone);
    if (s.empty()) return "";
    std::string out;
    bool dialable = false;
    for (char c : s) {
        // Only digits, '*' and '#' make the number dialable. ',' and ';' are kept, but on their
        // own they give "".
        if ((c >= '0' && c <= '9') || c == '*' || c == '#') {
            out.push_back(c);
            dialable = true;
        } else if (c == ',' || c == ';') {
            out.push_back(c);
        } else if (c == '+' && out.empty()) {
            out.push_back(c);
        }
    }
    return dialable ? "tel:" + out : "";
}

std::string join_fields(const std::vector<std::string>& fields, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += separator;
        out += fields[i];
    }
    return out;
}

std::string strip_controls(std::string_view text, bool multi_line) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Carriage return, like every other control byte except LF and tab, is dropped even in
        // multi-line mode.
        if (multi_line && ch == '\n') out.push_back('\n');
        else if (multi_line && ch == '\t') out.append("  ");
        else if (c >= 0x20 && c != 0x7F) out.push_back(ch);
    }
    return out;
}

bool find_executable(const std::string& name, std::string& path) {
    return base::find_on_path(name, path, {.regular_file = false});
}

bool open_uri(const std::string& uri, std::string* error) {
    std::string u = trim_spaces(uri);
    if (u.empty()) {
        set_error(error, "Empty URI");
        return false;
    }
    std::string program;
    bool use_gio = false;
    // xdg-open wins when both exist, and gio is used only when xdg-open is missing.
    if (!find_executable("xdg-open", program)) {
        if (!find_executable("gio", program)) {
            set_error(error, "Neither xdg-open nor gio found in PATH");
            return false;
        }
        use_gio = true;
    }
    // The opener found on PATH is the one the detached start finds there.
    std::vector<std::string> argv = use_gio ? std::vector<std::string>{"gio", "open", u}
                                            : std::vector<std::string>{"xdg-open", u};
    // The URI travels as its own argv element, with no shell in between, so its contents are not
    // interpreted.
    if (!base::spawn_detached(argv)) {
        set_error(error, "Failed to fork URI launcher");
        return false;
    }
    return true;
}

}  // namespace veyla
