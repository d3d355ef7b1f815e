#include "tovui/core/utf8.h"

#include "base/text.h"
#include "tovui/tovui.h"

#include <cstring>

namespace tovui {

namespace {
bool is_continuation(unsigned char c) { return (c & 0xc0) == 0x80; }
}  // namespace

void utf8_append(std::string& out, uint32_t cp) {
    // A surrogate is no character: typed or pasted, it would make the
    // text invalid UTF-8 that pango refuses to draw.
    if (cp >= 0xd800 && cp <= 0xdfff) return;
    base::utf8_append(out, cp);
}

size_t utf8_count(std::string_view s) {
    size_t n = 0;
    for (char c : s)
        if (!is_continuation(static_cast<unsigned char>(c))) ++n;
    return n;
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
