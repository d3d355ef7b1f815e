// Small text helpers shared by every program. Case folding here is ASCII
// only: it serves search boxes and keywords, not collation.
#ifndef BASE_TEXT_H
#define BASE_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

inline constexpr std::string_view ascii_space = " \t\r\n\f\v";

// `text` without the given characters at either end.
std::string_view trim(std::string_view text, std::string_view chars = ascii_space);

char ascii_lower(char c);
std::string ascii_lower(std::string_view text);
bool equals_icase(std::string_view a, std::string_view b);
// True when `needle` occurs in `haystack` ignoring ASCII case; an empty
// needle occurs everywhere.
bool contains_icase(std::string_view haystack, std::string_view needle);

// The value of a hexadecimal digit, or -1.
int hex_digit_value(char c);

// The UTF-8 byte-order mark. Some editors start a text file with it; readers
// drop it, or it sticks to the first key of the file.
inline constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";
// `text` without a leading byte-order mark.
std::string_view without_bom(std::string_view text);

// Appends the UTF-8 form of a code point; false (and nothing appended) above
// U+10FFFF. Surrogates are encoded as they are: callers that must refuse
// them check first.
bool utf8_append(std::string& out, std::uint32_t code_point);
// The longest prefix of `text` of at most `max_bytes` that does not split a
// character.
std::size_t utf8_prefix_length(std::string_view text, std::size_t max_bytes);
inline std::string_view utf8_cut(std::string_view text, std::size_t max_bytes) {
    return text.substr(0, utf8_prefix_length(text, max_bytes));
}

// Copies `src` into a fixed buffer of `size` bytes, NUL-terminated, cut at a
// character boundary when it does not fit. False when it was cut (or there
// is no room at all). `src` may lie within `dst`: copy_bounded(buf,
// trim(buf)) trims a buffer in place.
bool copy_bounded(char* dst, std::size_t size, std::string_view src);
template <std::size_t N>
bool copy_bounded(char (&dst)[N], std::string_view src) {
    return copy_bounded(dst, N, src);
}

}  // namespace base

#endif
