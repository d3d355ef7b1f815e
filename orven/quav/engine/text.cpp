/*
 * Bounded copying, trimming and blank skipping on NUL-terminated char buffers.
 */
#include "orven/quav/engine/text.h"

#include <cstring>

void quav_copy(char* dst, size_t size, const char* src, size_t max_chars) {
    if (!dst || size == 0) return;
    size_t n = 0;
    if (src) {
        while (n < max_chars && n + 1 < size && src[n] != '\0') ++n;
        std::memcpy(dst, src, n);
    }
    dst[n] = '\0';
}

bool quav_is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void quav_trim(char* s) {
    size_t len = std::strlen(s);
    while (len > 0 && quav_is_blank(s[len - 1])) s[--len] = '\0';
    size_t start = 0;
    while (quav_is_blank(s[start])) ++start;
    // The +1 carries the terminator along with the kept text.
    if (start > 0) std::memmove(s, s + start, len - start + 1);
}

const char* quav_skip_blanks(const char* s) {
    while (quav_is_blank(*s)) ++s;
    return s;
}
