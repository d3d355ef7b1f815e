/*
 * Classifies blanks (space plus tab through carriage return) and skips over them.
 */
#include "orven/quav/core/text.h"

namespace quav {

bool quav_is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

const char* quav_skip_blanks(const char* s) {
    while (quav_is_blank(*s)) ++s;
    return s;
}

}  // namespace quav
