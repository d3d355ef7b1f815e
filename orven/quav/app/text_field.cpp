/*
 * Holds the text helpers for the window's input fields and the function browser. Typed text is
 * filtered byte by byte into a fixed buffer, and the operation table is filtered by category and
 * by a case-insensitive search.
 */
#include "orven/quav/app/text_field.h"

#include <cstring>

#include "base/text.h"
#include "orven/quav/core/op_table.h"
#include "tovui/tovui.h"

namespace quav {

// The field must already be NUL-terminated. Each byte that is kept needs room for itself and the
// terminator: with size 8 and length 6 one byte fits, and the length becomes 7. The first byte
// that does not fit ends the loop.
size_t append_utf8_filtered(char* field, size_t size, const char* text, bool numeric) {
    size_t len = std::strlen(field);
    if (!text) return len;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        unsigned char c = *p;
        if (c < 32 || c == 127) continue;
        if (numeric && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.' && c != 'E' && c != 'e') continue;
        if (len + 2 > size) break;
        field[len++] = static_cast<char>(c);
        field[len] = '\0';
    }
    return len;
}

bool contains_ci(const char* haystack, const char* needle) {
    if (!needle || !*needle) return true;
    return haystack && base::contains_icase(haystack, needle);
}

// A negative category means every category. A search matches an op's name, its label, or its
// description, either as written or translated. The out array receives table indices.
int quav_filter_ops(int category, const char* search, int* out) {
    int count = 0;
    for (int i = 0; i < QUAV_OP_COUNT; ++i) {
        const quav_op_info& row = ORVEN_QUAV_OP_TABLE[i];
        if (!row.in_browser) continue;
        if (category >= 0 && static_cast<quav_op_category>(category) != row.category) continue;
        if (search && *search && !contains_ci(row.name, search) && !contains_ci(row.label, search) &&
            !contains_ci(row.desc, search) && !contains_ci(tovui_tr(row.desc), search))
            continue;
        out[count++] = i;
    }
    return count;
}

}  // namespace quav
