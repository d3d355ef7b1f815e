/*
 * Byte-level text helpers: trimming views, ASCII-only case folding and comparison, BOM stripping,
 * hex digit values, and UTF-8 encoding and cutting at character starts. copy_bounded joins
 * utf8_prefix_length with memmove to put the longest prefix of whole characters that fits into a C
 * buffer, NUL-terminated. None of them allocate except ascii_lower's string form.
 */
#include "base/text.h"

#include <cstring>

namespace base {

std::string_view trim(std::string_view text, std::string_view chars) {
    const std::size_t begin = text.find_first_not_of(chars);
    // An empty view that still points into `text`: callers may copy from it.
    if (begin == std::string_view::npos) return text.substr(text.size());
    const std::size_t end = text.find_last_not_of(chars);
    // end is the last kept index, so the length is end - begin + 1: in " a ", begin and end are
    // both 1, giving 1.
    return text.substr(begin, end - begin + 1);
}

// Only A to Z change; bytes of 0x80 and above pass through untouched.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

bool equals_icase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool contains_icase(std::string_view haystack, std::string_view needle) {
    // An empty needle matches at position 0; a longer needle cannot fit anywhere.
    if (needle.size() > haystack.size()) return false;
    for (std::size_t at = 0; at + needle.size() <= haystack.size(); ++at)
        if (equals_icase(haystack.substr(at, needle.size()), needle)) return true;
    return false;
}

std::string_view without_bom(std::string_view text) {
    // Only one leading mark is removed; a second stays as text.
    return text.substr(0, utf8_bom.size()) == utf8_bom ? text.substr(utf8_bom.size()) : text;
}

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code point's range picks the byte count, e.g. 0xE9 is under 0x800 and becomes C3 A9;
// anything past 0x10FFFF appends nothing and returns false.
bool utf8_append(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        return false;
    }
    return true;
}

std::size_t utf8_prefix_length(std::string_view text, std::size_t max_bytes) {
    // The whole text fits, so nothing is cut.
    if (text.size() <= max_bytes) return text.size();
    // Example: "ab€" with 3 bytes allowed; byte 3 is 0x82, a continuation, so the cut steps back
    // to 2.
    std::size_t end = max_bytes;
    // The byte at `end` starts the first character left out unless it
    // continues one; step back to that character's start.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

bool copy_bounded(char* dst, std::size_t size, std::string_view src) {
    // A zero size leaves no room for the terminating NUL.
    if (!dst || size == 0) return false;
    const std::size_t n = utf8_prefix_length(src, size - 1);
    // memmove because the source may lie inside the destination buffer.
    std::memmove(dst, src.data(), n);
    dst[n] = '\0';
    // True only when nothing was cut.
    return n == src.size();
}

}  // namespace base
