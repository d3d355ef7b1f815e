// UTF-8 units: a well-formed sequence, or one byte that starts none. Every
// byte string splits into units without error, so string words that count or
// cut characters never fail on malformed text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// The unit at pos (pos < s.size()); pos moves past it.
uint32_t decode_utf8_at(std::string_view s, size_t& pos);
int64_t utf8_length(std::string_view s);
std::optional<uint32_t> utf8_first_codepoint(std::string_view s);
std::string utf8_substr(std::string_view s, int64_t start, int64_t end);
int64_t utf8_find(std::string_view hay, std::string_view needle);
std::vector<std::string> utf8_split_chars(std::string_view s);
// "invalid Unicode codepoint: N" above 0x10FFFF.
std::string encode_utf8(uint32_t cp);

}  // namespace vesk
