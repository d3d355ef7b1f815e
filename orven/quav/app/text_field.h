// Text helpers of the window's input fields and the function browser, kept
// free of the window so they can be tested on their own.
#ifndef ORVEN_QUAV_APP_TEXT_FIELD_H
#define ORVEN_QUAV_APP_TEXT_FIELD_H

#include <cstddef>

namespace quav {

// Appends the bytes of text to the field (control bytes dropped; in numeric
// mode only digits, '+', '-', '.', 'E', 'e' kept) while they fit. Returns
// the new length.
size_t append_utf8_filtered(char* field, size_t size, const char* text, bool numeric);

// ASCII-case-insensitive substring test; an empty needle matches, a missing
// or empty haystack does not.
bool contains_ci(const char* haystack, const char* needle);

// Rows of the operation table that pass the browser filter, in table order.
// Returns how many were written to out (at most 110).
int quav_filter_ops(int category, const char* search, int* out);

}  // namespace quav

#endif
