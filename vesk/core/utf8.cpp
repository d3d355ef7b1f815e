// UTF-8 units over byte strings. A byte that starts no well-formed sequence
// is a unit of its own, so nothing here fails on malformed text.
#include "vesk/core/utf8.h"

#include "base/text.h"
#include "vesk/core/error.h"

namespace vesk {

namespace {
// Walks byte strings in UTF-8 units. decode_utf8_at reads one well-formed sequence of 1 to 4
// bytes, or else a single byte, and the counting, cutting, searching and splitting functions all
// step through it. Overlong forms, surrogates and values past 0x10FFFF fail its checks and fall
// back to one-byte units, so a string never has more units than bytes.
inline bool is_cont(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

uint32_t decode_utf8_at(std::string_view s, size_t& pos) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    unsigned char b = p[pos];
    if (b < 0x80) {
        ++pos;
        return b;
    }
    // The bytes after the lead; pos < n is required, so this cannot wrap.
    size_t left = n - pos - 1;
    // Leads 0xC0 and 0xC1 are excluded: they could only start overlong two-byte forms.
    if (b >= 0xC2 && b <= 0xDF) {
        if (left >= 1 && is_cont(p[pos + 1])) {
            uint32_t cp = ((b & 0x1Fu) << 6) | (p[pos + 1] & 0x3Fu);
            pos += 2;
            return cp;
        }
    } else if (b >= 0xE0 && b <= 0xEF) {
        if (left >= 2 && is_cont(p[pos + 1]) && is_cont(p[pos + 2])) {
            uint32_t cp = ((b & 0x0Fu) << 12) | ((p[pos + 1] & 0x3Fu) << 6) | (p[pos + 2] & 0x3Fu);
            // Below 0x800 would be an overlong form, and D800 to DFFF are surrogates; both fall
            // through to a one-byte unit.
            if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
                pos += 3;
                return cp;
            }
        }
    } else if (b >= 0xF0 && b <= 0xF4) {
        if (left >= 3 && is_cont(p[pos + 1]) && is_cont(p[pos + 2]) && is_cont(p[pos + 3])) {
            uint32_t cp = ((b & 0x07u) << 18) | ((p[pos + 1] & 0x3Fu) << 12) | ((p[pos + 2] & 0x3Fu) << 6) |
                          (p[pos + 3] & 0x3Fu);
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                pos += 4;
                return cp;
            }
        }
    }
    // On any failure only the lead byte is consumed; the bytes after it are read as units of their
    // own.
    ++pos;
    return b;
}

int64_t utf8_length(std::string_view s) {
    int64_t count = 0;
    size_t pos = 0;
    while (pos < s.size()) {
        // ASCII runs are the common case and need no decoding.
        if (static_cast<unsigned char>(s[pos]) < 0x80)
            ++pos;
        else
            decode_utf8_at(s, pos);
        ++count;
    }
    return count;
}

std::optional<uint32_t> utf8_first_codepoint(std::string_view s) {
    if (s.empty()) return std::nullopt;
    size_t pos = 0;
    return decode_utf8_at(s, pos);
}

std::string utf8_substr(std::string_view s, int64_t start, int64_t end) {
    // bounds[k] is the byte offset of unit k, with one extra entry for the end. For "aé", bounds
    // is {0, 1, 3} and n is 2, so utf8_substr(s, -1, 2) clamps to units 1 to 2 and returns "é".
    std::vector<size_t> bounds{0};
    size_t pos = 0;
    while (pos < s.size()) {
        decode_utf8_at(s, pos);
        bounds.push_back(pos);
    }
    int64_t n = static_cast<int64_t>(bounds.size()) - 1;
    auto clamp = [n](int64_t i) {
        if (i < 0) i += n;
        if (i < 0) return int64_t{0};
        return i > n ? n : i;
    };
    start = clamp(start);
    end = clamp(end);
    if (start >= end) return {};
    size_t from = bounds[static_cast<size_t>(start)], to = bounds[static_cast<size_t>(end)];
    return std::string(s.substr(from, to - from));
}

int64_t utf8_find(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return 0;
    // A byte search, converted to a unit index: "b" in "éb" sits at byte 2 but unit 1.
    if (hay.size() < needle.size()) return -1;
    size_t p = hay.find(needle);
    if (p == std::string_view::npos) return -1;
    return utf8_length(hay.substr(0, p));
}

std::vector<std::string> utf8_split_chars(std::string_view s) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t from = pos;
        decode_utf8_at(s, pos);
        out.emplace_back(s.substr(from, pos - from));
    }
    return out;
}

std::string encode_utf8(uint32_t cp) {
    std::string out;
    // Whatever base::utf8_append refuses becomes a Vesk error naming the number.
    if (!base::utf8_append(out, cp)) throw VeskError("invalid Unicode codepoint: " + std::to_string(cp));
    return out;
}

}  // namespace vesk
