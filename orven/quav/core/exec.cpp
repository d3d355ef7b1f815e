/*
 * Applies steps to the four-level stack X, Y, Z, T. The quav_exec helpers store a result, save
 * last_x and set lift. A non-finite result leaves the stack as it was and records the message in
 * s.error. orven_quav_exec_step tries the math, stack, statistics and flow handlers in that order,
 * and the first one that returns a result wins.
 */
#include "orven/quav/core/exec.h"

#include <cmath>

#include "base/text.h"
#include "orven/quav/core/entry.h"
#include "orven/quav/core/exec_internal.h"
#include "orven/quav/core/op_table.h"
#include "orven/quav/core/text.h"

namespace quav {

namespace quav_exec {

quav_exec_result fail(quav_state& s, const char* message) {
    base::copy_bounded(s.error, message);
    return quav_exec_result::QUAV_ERROR;
}

quav_exec_result unary(quav_state& s, double r, const char* message) {
    if (!std::isfinite(r)) return fail(s, message);
    s.last_x = s.x;
    s.x = quav_nz(r);
    s.lift = true;
    return quav_exec_result::QUAV_OK;
}

// Drops the stack and leaves T in place, so T is duplicated. Example: X=2, Y=3, Z=4, T=5 with
// result 5 gives X=5, Y=4, Z=5, T=5.
quav_exec_result binary(quav_state& s, double r, const char* message) {
    if (!std::isfinite(r)) return fail(s, message);
    s.last_x = s.x;
    s.x = quav_nz(r);
    s.y = s.z;
    s.z = s.t;
    s.lift = true;
    return quav_exec_result::QUAV_OK;
}

// Pushes only when lift is set; otherwise X is overwritten. last_x is not touched.
quav_exec_result push(quav_state& s, double v, const char* message) {
    if (!std::isfinite(v)) return fail(s, message);
    if (s.lift) {
        s.t = s.z;
        s.z = s.y;
        s.y = s.x;
    }
    s.x = quav_nz(v);
    s.lift = true;
    return quav_exec_result::QUAV_OK;
}

// Sets X and Y together and leaves Z and T as they were.
quav_exec_result pair(quav_state& s, double new_x, double new_y, const char* message) {
    if (!std::isfinite(new_x) || !std::isfinite(new_y)) return fail(s, message);
    s.last_x = s.x;
    s.x = quav_nz(new_x);
    s.y = quav_nz(new_y);
    s.lift = true;
    return quav_exec_result::QUAV_OK;
}

// Checks whether v lies within tol of the nearest integer: 2.9999999 with tol 1e-6 is 1e-7 away
// from 3, so it counts.
bool integral(double v, double tol) { return std::fabs(v - std::round(v)) <= tol; }

}  // namespace quav_exec

void orven_quav_state_init(quav_state& s) {
    s = quav_state{};
    s.digits = 4;
    base::copy_bounded(s.title, "Untitled");
}

// On a syntax failure the entry stays active and X is unchanged.
bool orven_quav_commit_entry(quav_state& s) {
    double v = 0.0;
    if (!orven_quav_parse_number_str(s.entry, &v)) {
        base::copy_bounded(s.error, "Error: Syntax");
        return false;
    }
    s.x = quav_nz(v);
    s.lift = true;
    s.entry_active = false;
    s.entry[0] = '\0';
    return true;
}

quav_exec_result orven_quav_set_binary(quav_state* s, const char* message, double r) {
    return quav_exec::binary(*s, r, message);
}

quav_exec_result orven_quav_set_unary(quav_state* s, const char* message, double r) {
    return quav_exec::unary(*s, r, message);
}

quav_exec_result orven_quav_exec_step(quav_state* s, const quav_step* step, bool from_program) {
    if (!s || !step) return quav_exec_result::QUAV_OK;
    const quav_opcode op = step->op;
    // Opcodes at or below OP_NOP, or above OP_LAST, do nothing and return OK.
    if (op <= quav_opcode::OP_NOP || op > quav_opcode::OP_LAST) return quav_exec_result::QUAV_OK;
    s->error[0] = '\0';
    // A keyed step ends any active entry first, except OP_NUM, OP_CHS and OP_CLX, which reach the
    // handlers with the entry still open. Program steps skip this commit. A failed commit stops
    // the step with the error.
    if (!from_program && s->entry_active && op != quav_opcode::OP_NUM && op != quav_opcode::OP_CHS &&
        op != quav_opcode::OP_CLX) {
        if (!orven_quav_commit_entry(*s)) return quav_exec_result::QUAV_ERROR;
    }
    std::optional<quav_exec_result> r = quav_exec::math_op(*s, *step);
    if (!r) r = quav_exec::stack_op(*s, *step, from_program);
    if (!r) r = quav_exec::stat_op(*s, *step);
    if (!r) r = quav_exec::flow_op(*s, *step, from_program);
    // A step that no handler claims counts as OK.
    return r.value_or(quav_exec_result::QUAV_OK);
}

}  // namespace quav
