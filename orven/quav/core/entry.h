// Editing of the number being typed into X, and the parser of entry text.
#ifndef ORVEN_QUAV_CORE_ENTRY_H
#define ORVEN_QUAV_CORE_ENTRY_H

#include "orven/quav/core/state.h"

namespace quav {

// Entry text to a finite double. "", "-", "+", ".", "-." and "+." are
// accepted and leave `out` untouched (callers preset it to 0). A trailing
// exponent marker without digits is ignored ("5e-" reads 5, "e" reads 1).
bool orven_quav_parse_number_str(const char* text, double* out);

void orven_quav_input_digit(quav_state* s, int d);
void orven_quav_input_point(quav_state* s);
void orven_quav_input_eex(quav_state* s);
void orven_quav_input_chs(quav_state* s);
void orven_quav_input_backspace(quav_state* s);

// Escape with an entry active: the entry is dropped, X := 0, lift kept.
void orven_quav_cancel_entry(quav_state* s);

}  // namespace quav

#endif
