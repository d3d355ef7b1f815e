// Byte-string helpers shared by the organizer library and the daemon. Only
// ASCII bytes are ever changed, so UTF-8 sequences pass through untouched.
#ifndef VEYLA_LIB_TEXT_H
#define VEYLA_LIB_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veyla {

// ---- trimming, case and comparison
// Drops leading/trailing space, \t, \n, \v, \f, \r (base::trim's default
// set; use that where a view will do).
std::string trim_spaces(std::string_view text);
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
bool iequals(std::string_view a, std::string_view b);
bool starts_with(std::string_view text, std::string_view prefix);
bool iends_with(std::string_view text, std::string_view suffix);
bool icontains(std::string_view haystack, std::string_view needle);

// ---- UTF-8 (continuation-byte test only; nothing is validated)
std::size_t utf8_prev_boundary(std::string_view text, std::size_t index);
std::size_t utf8_next_boundary(std::string_view text, std::size_t index);
std::size_t count_code_points(std::string_view text);
// Words are separated by space, tab, LF and CR only.
std::size_t count_words(std::string_view text);

// ---- sanitising
// Runs of bytes 0x00-0x20 and 0x7F become one space; the result is trimmed.
std::string single_line(std::string_view text);
// Drops a leading BOM and NUL bytes; CR LF and lone CR become LF.
std::string normalize_newlines(std::string_view text);
std::string dialable_phone(std::string_view text);
std::string digits_only(std::string_view text);

// ---- splitting and paths
// n separators give n + 1 fields; empty fields are kept.
std::vector<std::string> split_fields(std::string_view text, char separator);
std::string dir_name(std::string_view path);
std::string base_name(std::string_view path);

// Leading integer as atoi reads it (blanks, sign, digits), saturated to the
// int range instead of overflowing.
int leading_int(std::string_view text);
long long leading_int64(std::string_view text);

}  // namespace veyla

#endif
