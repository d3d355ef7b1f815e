// Small helpers shared by the core library and the program.
#ifndef ORVEN_TOBRA_CORE_UTIL_H
#define ORVEN_TOBRA_CORE_UTIL_H
#include <cstddef>
namespace tobra {

// A decimal that starts with a digit and is read whole by strtoull without
// overflow (so no sign, blank or trailing text).
bool read_decimal(const char* text, unsigned long long* value);

}  // namespace tobra

#endif
