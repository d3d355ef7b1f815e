// Executes one operation on the model.
#ifndef ORVEN_QUAV_CORE_EXEC_H
#define ORVEN_QUAV_CORE_EXEC_H

#include "orven/quav/core/state.h"

namespace quav {

// Returns a quav_exec_result; on error the text is in s->error and the model
// is as it was after the interactive entry commit. from_program is true for
// a program step whose pc has already been advanced past it.
quav_exec_result orven_quav_exec_step(quav_state* s, const quav_step* step, bool from_program);

// Store a computed two- or one-operand result; a non-finite r copies the
// message into `error` and returns QUAV_ERROR without changing anything.
quav_exec_result orven_quav_set_binary(quav_state* s, const char* message, double r);
quav_exec_result orven_quav_set_unary(quav_state* s, const char* message, double r);

}  // namespace quav

#endif
