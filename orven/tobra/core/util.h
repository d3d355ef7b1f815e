// Small helpers shared by the core library and the program.
#ifndef ORVEN_TOBRA_CORE_UTIL_H
#define ORVEN_TOBRA_CORE_UTIL_H

#include <cstddef>

// Writes every byte, retrying on EINTR; false on any other error.
bool tobra_write_all(int fd, const void* data, size_t len);

// 0..15 for a hex digit of either case, -1 otherwise.
int tobra_hex_digit(char c);

// A decimal that starts with a digit and is read whole by strtoull without
// overflow (so no sign, blank or trailing text).
bool tobra_read_decimal(const char* text, unsigned long long* value);

#endif
