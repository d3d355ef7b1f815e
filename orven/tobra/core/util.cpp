#include "orven/tobra/core/util.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

bool tobra_write_all(int fd, const void* data, size_t len) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (len > 0) {
        ssize_t w = write(fd, p, len);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        len -= static_cast<size_t>(w);
    }
    return true;
}

int tobra_hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool tobra_read_decimal(const char* text, unsigned long long* value) {
    if (!(*text >= '0' && *text <= '9')) return false;
    errno = 0;
    char* end = nullptr;
    *value = strtoull(text, &end, 10);
    return errno == 0 && end && *end == '\0';
}
