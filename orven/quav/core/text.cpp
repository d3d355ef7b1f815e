#include "orven/quav/core/text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/text.h"

namespace quav {

void quav_copy(char* dst, size_t size, const char* src, size_t max_chars) {
    if (!dst || size == 0) return;
    if (max_chars < size - 1) size = max_chars + 1;
    base::copy_bounded(dst, size, src ? std::string_view(src) : std::string_view());
}

bool quav_is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void quav_trim(char* s) {
    const std::string_view kept = base::trim(s);
    if (!kept.empty()) std::memmove(s, kept.data(), kept.size());
    s[kept.size()] = '\0';
}

const char* quav_skip_blanks(const char* s) {
    while (quav_is_blank(*s)) ++s;
    return s;
}

}  // namespace quav
