#include "tovui/core/utf8.h"

#include "tovui/tovui.h"

#include <cstring>

namespace tovui {

namespace {
bool is_continuation(unsigned char c) { return (c & 0xc0) == 0x80; }
}  // namespace

void utf8_append(std::string& out, uint32_t cp) {
    if (cp >= 0xd800 && cp <= 0xdfff) return;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp <= 0x10ffff) {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

size_t utf8_count(std::string_view s) {
    size_t n = 0;
    for (char c : s)
        if (!is_continuation(static_cast<unsigned char>(c))) ++n;
    return n;
}

size_t utf8_boundary(std::string_view s, size_t max_len) {
    if (s.size() <= max_len) return s.size();
    size_t end = max_len;
    // The byte at `end` starts the first character left out; step back while it continues one.
    while (end > 0 && is_continuation(static_cast<unsigned char>(s[end]))) --end;
    return end;
}

std::string latin1_to_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    for (char c : s) utf8_append(out, static_cast<unsigned char>(c));
    return out;
}

}  // namespace tovui

extern "C" void tovui_utf8_pop_char(char* buf) {
    if (!buf) return;
    size_t i = std::strlen(buf);
    if (i == 0) return;
    --i;
    while (i > 0 && (static_cast<unsigned char>(buf[i]) & 0xc0) == 0x80) --i;
    buf[i] = '\0';
}
