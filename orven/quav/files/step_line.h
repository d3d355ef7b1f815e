// One program step as a line of text, in both directions. Shared by the
// program file and the state file.
#ifndef ORVEN_QUAV_FILES_STEP_LINE_H
#define ORVEN_QUAV_FILES_STEP_LINE_H

#include <cstddef>

#include "orven/quav/core/state.h"

namespace quav {

// True with the step filled; false with a message in err (64 bytes), or with
// an empty message when the line holds no step.
bool orven_quav_parse_step_line(const char* line, quav_step* out, char* err);

// `word` is prefix followed directly by digits whose value is at most
// `maximum` (STO05, LBL3).
bool orven_quav_try_glued_prefix(const char* word, const char* prefix, quav_opcode opcode, int maximum,
                                 quav_step* out);

// The step as a program-file line ("STO 05", "LBL 3", "0.1", "SIN"). A
// number is written as its literal text only when that reads back as the
// stored value, else with "%.17g".
void orven_quav_format_step_line(const quav_step& step, char* buf, size_t size);

}  // namespace quav

#endif
