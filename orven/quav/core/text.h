// Small text helpers on fixed-size NUL-terminated buffers.
#ifndef ORVEN_QUAV_CORE_TEXT_H
#define ORVEN_QUAV_CORE_TEXT_H

#include <cstddef>

namespace quav {

// Copies at most max_chars bytes of src (and never more than size - 1),
// never splitting a UTF-8 character.
void quav_copy(char* dst, size_t size, const char* src, size_t max_chars = static_cast<size_t>(-1));

template <size_t N>
void quav_copy(char (&dst)[N], const char* src, size_t max_chars = N - 1) {
    quav_copy(dst, N, src, max_chars);
}

// Space and tab to carriage return.
bool quav_is_blank(char c);

// Removes blanks at both ends, in place.
void quav_trim(char* s);

// Pointer past the leading blanks of s.
const char* quav_skip_blanks(const char* s);

// Stored values never carry a negative zero.
inline double quav_nz(double v) { return v == 0.0 ? 0.0 : v; }

}  // namespace quav

#endif
