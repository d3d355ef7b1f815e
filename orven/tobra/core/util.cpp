/*
 * Parses an unsigned decimal, refusing any leading sign or blank, overflow, and trailing text.
 */
#include "orven/tobra/core/util.h"

#include <cerrno>
#include <cstdlib>

bool tobra::read_decimal(const char* text, unsigned long long* value) {
    if (!(*text >= '0' && *text <= '9')) return false;
    errno = 0;
    char* end = nullptr;
    *value = strtoull(text, &end, 10);
    return errno == 0 && end && *end == '\0';
}
