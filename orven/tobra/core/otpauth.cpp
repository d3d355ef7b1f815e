#include "base/text.h"
#include "orven/tobra/core/otpauth.h"

#include <openssl/crypto.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "orven/tobra/core/message.h"
#include "orven/tobra/core/otp.h"
#include "orven/tobra/core/util.h"

namespace {

constexpr char kPrefix[] = "otpauth://";
constexpr size_t kPrefixLen = sizeof kPrefix - 1;

// The same set of bytes tobra::trim removes.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Percent-decodes len bytes of src into out (at most cap - 1 bytes, the rest
// is dropped). "%00" becomes a blank so no NUL enters a text field; '+' is
// kept; a '%' without two hex digits stays literal.
void percent_decode(const char* src, size_t len, char* out, size_t cap) {
    size_t n = 0;
    for (size_t i = 0; i < len && n + 1 < cap; ++i) {
        char c = src[i];
        // i + 2 < len needs both hex digits inside the given bytes, so a trailing "%4" is copied
        // literally while "%41" becomes 'A'.
        if (c == '%' && i + 2 < len && base::hex_digit_value(src[i + 1]) >= 0 && base::hex_digit_value(src[i + 2]) >= 0) {
            int v = base::hex_digit_value(src[i + 1]) << 4 | base::hex_digit_value(src[i + 2]);
            out[n++] = v == 0 ? ' ' : static_cast<char>(v);
            i += 2;
        } else {
            out[n++] = c;
        }
    }
    out[n] = '\0';
}

void split_label(const char* raw, size_t len, tobra_entry* e) {
    char label[256];
    percent_decode(raw, len, label, sizeof label);
    tobra::trim(label);
    // Only the first colon splits: "Acme:me:x" gives issuer "Acme" and account "me:x"; without a
    // colon the whole label is the account and the issuer is left to the query.
    char* colon = strchr(label, ':');
    if (colon) {
        *colon = '\0';
        tobra::trim(label);
        orven_tobra_copy_str(e->issuer, sizeof e->issuer, label);
        char* account = colon + 1;
        tobra::trim(account);
        orven_tobra_copy_str(e->account, sizeof e->account, account);
    } else {
        orven_tobra_copy_str(e->account, sizeof e->account, label);
    }
    OPENSSL_cleanse(label, sizeof label);
}

// Applies one decoded pair; false with msg for a bad value.
bool apply_pair(const char* key, const char* value, tobra_entry* e, char* secret, char* msg) {
    unsigned long long n = 0;
    if (strcasecmp(key, "secret") == 0) {
        // The caller's secret buffer is 512 bytes; the value was decoded into at most 511.
        orven_tobra_copy_str(secret, 512, value);
    } else if (strcasecmp(key, "issuer") == 0) {
        // An empty issuer value keeps the one taken from the label; a non-empty one replaces it.
        if (*value) orven_tobra_copy_str(e->issuer, sizeof e->issuer, value);
    } else if (strcasecmp(key, "algorithm") == 0) {
        // Empty values keep the defaults from entry_reset instead of failing; the same holds for
        // digits, period and counter.
        if (!*value) return true;
        if (strcasecmp(value, "SHA1") == 0)
            e->algorithm = 0;
        else if (strcasecmp(value, "SHA256") == 0)
            e->algorithm = 1;
        else if (strcasecmp(value, "SHA512") == 0)
            e->algorithm = 2;
        else {
            tobra::set_message(msg, tobra::msg_size, "Unsupported algorithm (use SHA1, SHA256, or SHA512)");
            return false;
        }
    } else if (strcasecmp(key, "digits") == 0) {
        if (!*value) return true;
        // The value is range-checked before it is narrowed to int32_t.
        if (!tobra::read_decimal(value, &n) || n < 6 || n > 8) {
            tobra::set_message(msg, tobra::msg_size, "Digits must be 6, 7, or 8");
            return false;
        }
        e->digits = static_cast<int32_t>(n);
    } else if (strcasecmp(key, "period") == 0) {
        if (!*value) return true;
        if (!tobra::read_decimal(value, &n) || n < tobra::min_period || n > tobra::max_period) {
            tobra::set_message(msg, tobra::msg_size, "Period must be 10-3600 seconds");
            return false;
        }
        e->period = static_cast<int32_t>(n);
    } else if (strcasecmp(key, "counter") == 0) {
        if (!*value) return true;
        // The counter gets no range check beyond what read_decimal accepts.
        if (!tobra::read_decimal(value, &n)) {
            tobra::set_message(msg, tobra::msg_size, "Invalid HOTP counter");
            return false;
        }
        e->counter = n;
    }
    return true;
}

// Walks the query pairs; false at the first bad value.
bool apply_query(const char* query, tobra_entry* e, char* secret, char* msg) {
    // Pairs without '=' and pairs whose key trims to empty are skipped; a later pair overrides an
    // earlier one, so "digits=6&digits=8" gives 8.
    char key[64];
    char value[512];
    bool ok = true;
    const char* p = query;
    while (ok) {
        const char* amp = strchr(p, '&');
        size_t len = amp ? static_cast<size_t>(amp - p) : strlen(p);
        // memchr stays within len so an '=' in a later pair is not taken for this one's.
        const char* eq = static_cast<const char*>(memchr(p, '=', len));
        if (eq) {
            percent_decode(p, static_cast<size_t>(eq - p), key, sizeof key);
            percent_decode(eq + 1, len - static_cast<size_t>(eq - p) - 1, value, sizeof value);
            tobra::trim(key);
            tobra::trim(value);
            if (key[0]) ok = apply_pair(key, value, e, secret, msg);
        }
        if (!amp) break;
        p = amp + 1;
    }
    // Both buffers may hold the secret, so they are cleansed on every path out of the loop.
    OPENSSL_cleanse(value, sizeof value);
    OPENSSL_cleanse(key, sizeof key);
    return ok;
}

bool parse(char* text, tobra_entry* e, char* secret, char* query, char* msg) {
    if (strncasecmp(text, kPrefix, kPrefixLen) != 0) {
        tobra::set_message(msg, tobra::msg_size, "URI must start with otpauth://");
        return false;
    }
    char* type = text + kPrefixLen;
    char* slash = strchr(type, '/');
    if (!slash || slash == type) {
        tobra::set_message(msg, tobra::msg_size, "Missing OTP type (totp or hotp)");
        return false;
    }
    size_t type_len = static_cast<size_t>(slash - type);
    if (type_len == 4 && strncasecmp(type, "totp", 4) == 0)
        e->type = 0;
    else if (type_len == 4 && strncasecmp(type, "hotp", 4) == 0)
        e->type = 1;
    else {
        tobra::set_message(msg, tobra::msg_size, "Unsupported OTP type (use totp or hotp)");
        return false;
    }
    char* label = slash + 1;
    char* qmark = strchr(label, '?');
    if (!qmark) {
        tobra::set_message(msg, tobra::msg_size, "URI is missing query parameters");
        return false;
    }
    size_t label_len = static_cast<size_t>(qmark - label);
    // The label is passed at most 511 bytes and decoded into 256, so a longer label is cut rather
    // than refused.
    split_label(label, label_len > 511 ? 511 : label_len, e);
    // The whole query, as a cut could fall inside the secret.
    orven_tobra_copy_str(query, tobra::uri_max + 1, qmark + 1);
    if (!apply_query(query, e, secret, msg)) return false;
    if (!secret[0]) {
        tobra::set_message(msg, tobra::msg_size, "URI is missing secret parameter");
        return false;
    }
    // Normalising writes the canonical secret straight into the entry and reports Base32 faults in
    // msg.
    if (!orven_tobra_base32_normalize(secret, e->secret, msg)) return false;
    tobra::build_label(e);
    // Each parse gets a new id, so parsing the same URI twice gives two different ids.
    tobra::fresh_id(e->id);
    return true;
}

}  // namespace

bool orven_tobra_parse_otpauth_uri(const char* text, tobra_entry* entry, char* msg) {
    tobra::entry_reset(entry);
    // Trimmed before the length is judged, and refused rather than cut.
    const std::string_view uri = base::trim(text ? text : "");
    if (uri.size() > tobra::uri_max) {
        tobra::set_cut_uri_message(msg, tobra::msg_size, tobra::uri_line::too_long);
        return false;
    }
    char copy[tobra::uri_max + 1];
    char query[tobra::uri_max + 1];
    char secret[512];
    secret[0] = '\0';
    query[0] = '\0';
    // The trimmed view is not NUL-terminated, so parse works on this bounded copy, cleansed below
    // with the others.
    base::copy_bounded(copy, uri);
    bool ok = parse(copy, entry, secret, query, msg);
    // Resetting cleanses the fields a partial parse already wrote.
    if (!ok) tobra::entry_reset(entry);
    OPENSSL_cleanse(copy, sizeof copy);
    OPENSSL_cleanse(query, sizeof query);
    OPENSSL_cleanse(secret, sizeof secret);
    return ok;
}

tobra::uri_line tobra::find_otpauth_line(std::string_view text, char out[tobra::uri_max + 1], bool text_cut) {
    out[0] = '\0';
    const std::string_view prefix(kPrefix, kPrefixLen);
    // A leading byte-order mark would otherwise hide a URI on the first line.
    text = base::without_bom(text);
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && is_blank(text[pos]) && text[pos] != '\n' && text[pos] != '\r') ++pos;
        const size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        const bool at_end = end == text.size();
        // A read that stops inside the prefix has cut a URI line too.
        if (text_cut && at_end && !line.empty() && line.size() < kPrefixLen &&
            base::equals_icase(line, prefix.substr(0, line.size())))
            return uri_line::cut_off;
        // The prefix matches in any case, as in parse; only the first otpauth line is considered,
        // and any later one is never reached.
        if (line.size() >= kPrefixLen && base::equals_icase(line.substr(0, kPrefixLen), prefix)) {
            while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
            if (line.find('\0') != std::string_view::npos) return uri_line::holds_nul;
            if (line.size() > tobra::uri_max) return uri_line::too_long;
            // A matching last line of a cut read may itself be cut, so it is refused as cut_off
            // rather than returned.
            if (text_cut && at_end) return uri_line::cut_off;
            memcpy(out, line.data(), line.size());
            out[line.size()] = '\0';
            return uri_line::found;
        }
        pos = end;
        while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
    }
    return uri_line::none;
}

void tobra::set_cut_uri_message(char* msg, size_t cap, uri_line line) {
    if (line == uri_line::too_long)
        set_message(msg, cap, "otpauth:// URI is longer than 2047 bytes; nothing was imported");
    else if (line == uri_line::holds_nul)
        set_message(msg, cap, "otpauth:// URI holds a NUL byte; nothing was imported");
    else
        set_message(msg, cap, "otpauth:// URI is cut off: the text is too long to read whole; nothing was imported");
}

// A 4096-byte buffer holding 4092 bytes or more counts as possibly cut, since 4092 + 4 >= 4096;
// 4091 bytes does not.
bool tobra::may_be_cut(size_t length, size_t size) {
    // A copy that does not split a UTF-8 character stops up to 3 bytes early.
    return size > 0 && length + 4 >= size;
}
