// Small text helpers on NUL-terminated strings.
#ifndef ORVEN_QUAV_CORE_TEXT_H
#define ORVEN_QUAV_CORE_TEXT_H

namespace quav {

// Space and tab to carriage return.
bool quav_is_blank(char c);

// Pointer past the leading blanks of s.
const char* quav_skip_blanks(const char* s);

// Stored values never carry a negative zero.
inline double quav_nz(double v) { return v == 0.0 ? 0.0 : v; }

}  // namespace quav

#endif
