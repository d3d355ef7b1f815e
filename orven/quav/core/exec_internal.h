// Shared pieces of the operation groups of the engine.
#ifndef ORVEN_QUAV_CORE_EXEC_INTERNAL_H
#define ORVEN_QUAV_CORE_EXEC_INTERNAL_H

#include "orven/quav/core/state.h"

#include <optional>

namespace quav {

namespace quav_exec {

inline constexpr const char* kOverflow = "Error: Overflow";
inline constexpr const char* kDomain = "Error: Domain";
inline constexpr const char* kDivZero = "Error: Div by 0";
inline constexpr const char* kReg = "Error: Reg";

quav_exec_result fail(quav_state& s, const char* message);

// Stack effects; each checks that the stored results are finite and fails
// with `message` otherwise, before storing anything.
quav_exec_result unary(quav_state& s, double r, const char* message = kOverflow);
quav_exec_result binary(quav_state& s, double r, const char* message = kOverflow);
quav_exec_result push(quav_state& s, double v, const char* message = kOverflow);
quav_exec_result pair(quav_state& s, double new_x, double new_y, const char* message = kOverflow);

// |v - round(v)| within tol, round half away from zero.
bool integral(double v, double tol);

// Each group: nullopt for an operation not its own, so the dispatcher tries the next one.
std::optional<quav_exec_result> math_op(quav_state& s, const quav_step& step);
std::optional<quav_exec_result> stack_op(quav_state& s, const quav_step& step, bool from_program);
std::optional<quav_exec_result> stat_op(quav_state& s, const quav_step& step);
std::optional<quav_exec_result> flow_op(quav_state& s, const quav_step& step, bool from_program);

}  // namespace quav_exec

}  // namespace quav

#endif
