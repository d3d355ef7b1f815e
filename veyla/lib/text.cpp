/*
 * Implements the byte-string helpers by scanning bytes one at a time and acting only on ASCII
 * values, so the bytes of UTF-8 sequences are copied unchanged. Trimming, lower-casing,
 * case-insensitive comparison, BOM removal and directory names are delegated to base. The rest are
 * local loops, some built on each other, such as single_line trimming its result and iends_with
 * using iequals. Both integer readers share one template that is given the limits of its type.
 */
#include "veyla/lib/text.h"

#include <climits>

#include "base/files.h"
#include "base/text.h"

namespace veyla {

namespace {

// Space plus tab through carriage return (0x09-0x0D): the blanks parse_leading skips before the
// sign.
bool is_trim_space(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Narrower than is_trim_space, since vertical tab and form feed count as word characters.
bool is_word_separator(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Every control byte, space and DEL. Bytes from 0x80 up are never collapsed, so UTF-8 survives.
bool is_collapse_byte(unsigned char c) {
    return c <= 0x20 || c == 0x7F;
}

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

char upper_ascii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

template <typename Int>
Int parse_leading(std::string_view text, Int lo, Int hi) {
    // Reads like atoi: blanks, one optional sign, then digits up to the first non-digit. With no
    // digits the result is 0.
    std::size_t i = 0;
    while (i < text.size() && is_trim_space(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate toward the sign so the most negative value fits too.
    Int value = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const Int digit = text[i] - '0';
        // Once saturated, the remaining digits are still consumed but ignored, so the limit is
        // what comes back.
        if (saturated) continue;
        if (negative) {
            // Tests whether value * 10 - digit would fall below lo before computing it. For int
            // and digit 8 the bound is (INT_MIN + 8) / 10 = -214748364, so -214748364 may take the
            // 8 and lands exactly on INT_MIN.
            if (value < (lo + digit) / 10) {
                value = lo;
                saturated = true;
            } else {
                value = value * 10 - digit;
            }
        } else {
            // Mirror test against hi. For INT_MAX and digit 8 the bound is 214748363, so 214748364
            // followed by 8 saturates.
            if (value > (hi - digit) / 10) {
                value = hi;
                saturated = true;
            } else {
                value = value * 10 + digit;
            }
        }
    }
    return value;
}

}  // namespace

std::string trim_spaces(std::string_view text) {
    return std::string(base::trim(text));
}

std::string to_lower(std::string_view text) {
    return base::ascii_lower(text);
}

std::string to_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper_ascii(c);
    return out;
}

bool iequals(std::string_view a, std::string_view b) {
    return base::equals_icase(a, b);
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool iends_with(std::string_view text, std::string_view suffix) {
    // The size test keeps the subtraction from wrapping when the suffix is longer than the text.
    return text.size() >= suffix.size() && iequals(text.substr(text.size() - suffix.size()), suffix);
}

bool icontains(std::string_view haystack, std::string_view needle) {
    return base::contains_icase(haystack, needle);
}

// Clamps index to the size, steps back one byte, then backs over continuation bytes. It stops at 0
// even when byte 0 is itself a continuation byte.
std::size_t utf8_prev_boundary(std::string_view text, std::size_t index) {
    if (index == 0 || text.empty()) return 0;
    std::size_t i = (index < text.size() ? index : text.size()) - 1;
    while (i > 0 && is_continuation(static_cast<unsigned char>(text[i]))) --i;
    return i;
}

std::size_t utf8_next_boundary(std::string_view text, std::size_t index) {
    // At or past the end the size is returned. Otherwise it moves at least one byte and then past
    // any continuation bytes.
    if (index >= text.size()) return text.size();
    std::size_t i = index + 1;
    while (i < text.size() && is_continuation(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

std::size_t count_code_points(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if (!is_continuation(static_cast<unsigned char>(c))) ++n;
    return n;
}

std::size_t count_words(std::string_view text) {
    std::size_t n = 0;
    bool in_word = false;
    for (char c : text) {
        const bool sep = is_word_separator(static_cast<unsigned char>(c));
        // A word starts at each non-separator byte that follows a separator or the beginning of
        // the text.
        if (!sep && !in_word) ++n;
        in_word = !sep;
    }
    return n;
}

std::string single_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_run = false;
    for (char c : text) {
        if (is_collapse_byte(static_cast<unsigned char>(c))) {
            // Only the first byte of a run emits a space, and none is emitted before the first
            // kept byte. A trailing space is removed by the final trim.
            if (!in_run && !out.empty()) out.push_back(' ');
            in_run = true;
        } else {
            out.push_back(c);
            in_run = false;
        }
    }
    return trim_spaces(out);
}

std::string normalize_newlines(std::string_view text) {
    text = base::without_bom(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c != '\0') {
            out.push_back(c);
        }
    }
    return out;
}

std::string dialable_phone(std::string_view text) {
    std::string out;
    for (char c : text) {
        // A '+' is kept only while nothing has been kept yet, so "tel 0+1" gives "01" and "++1"
        // gives "+1".
        if ((c >= '0' && c <= '9') || c == '*' || c == '#' || (c == '+' && out.empty()))
            out.push_back(c);
    }
    return out;
}

std::string digits_only(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out.push_back(c);
    return out;
}

std::vector<std::string> split_fields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = text.find(separator, start);
        // With no separator left, the rest, possibly empty, becomes the last field.
        if (pos == std::string_view::npos) {
            fields.emplace_back(text.substr(start));
            return fields;
        }
        fields.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

std::string dir_name(std::string_view path) { return base::dir_of(std::string(path)); }

std::string base_name(std::string_view path) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const std::string_view p = path.substr(0, end);
    const std::size_t slash = p.rfind('/');
    if (slash == std::string_view::npos) return std::string(p);
    return std::string(p.substr(slash + 1));
}

int leading_int(std::string_view text) {
    return parse_leading<int>(text, INT_MIN, INT_MAX);
}

long long leading_int64(std::string_view text) {
    return parse_leading<long long>(text, LLONG_MIN, LLONG_MAX);
}

}  // namespace veyla
