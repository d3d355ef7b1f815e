// Display text of a number in the four display modes.
#ifndef ORVEN_QUAV_CORE_NUMBER_FORMAT_H
#define ORVEN_QUAV_CORE_NUMBER_FORMAT_H

#include <cstddef>

#include "orven/quav/core/state.h"

namespace quav {

// Writes like snprintf (truncating). Non-finite values read "Inf", "-Inf",
// "NaN".
void orven_quav_format_number(quav_disp_mode mode, int digits, char* buf, size_t size, double x);

}  // namespace quav

#endif
