// Stack manipulation, data registers and display and angle modes.
#include <cmath>

#include "orven/quav/core/entry.h"
#include "orven/quav/core/exec_internal.h"
#include "orven/quav/core/op_table.h"
#include "orven/quav/core/text.h"

namespace quav {

namespace quav_exec {
namespace {

// Zeroes X, clears lift, and discards any digit entry in progress.
quav_exec_result clear_x(quav_state& s) {
    s.x = 0.0;
    s.lift = false;
    s.entry_active = false;
    s.entry[0] = '\0';
    return quav_exec_result::QUAV_OK;
}

// Pending digit entry is committed first. If the commit fails, the stack is left untouched.
// Otherwise the old T is lost and X is duplicated into Y.
quav_exec_result enter(quav_state& s) {
    if (s.entry_active && !orven_quav_commit_entry(s)) return quav_exec_result::QUAV_ERROR;
    s.t = s.z;
    s.z = s.y;
    s.y = s.x;
    s.lift = false;
    return quav_exec_result::QUAV_OK;
}

// reg refers directly into s.regs. Every failure returns before the assignment, so the register
// keeps its value. Division checks X for zero, not the register.
quav_exec_result store_arith(quav_state& s, double& reg, quav_opcode op) {
    double x = s.x, r = 0.0;
    switch (op) {
        case quav_opcode::OP_STO_ADD: r = reg + x; break;
        case quav_opcode::OP_STO_SUB: r = reg - x; break;
        case quav_opcode::OP_STO_MUL: r = reg * x; break;
        default:
            if (x == 0) return fail(s, kDivZero);
            r = reg / x;
            break;
    }
    if (!std::isfinite(r)) return fail(s, kOverflow);
    reg = quav_nz(r);
    s.lift = true;
    return quav_exec_result::QUAV_OK;
}

// The arithmetic runs as X op register. For example, RCL/ divides X by the register and fails when
// the register is 0.
quav_exec_result recall_arith(quav_state& s, double reg, quav_opcode op) {
    double x = s.x;
    switch (op) {
        case quav_opcode::OP_RCL_ADD: return unary(s, x + reg);
        case quav_opcode::OP_RCL_SUB: return unary(s, x - reg);
        case quav_opcode::OP_RCL_MUL: return unary(s, x * reg);
        default: return reg == 0 ? fail(s, kDivZero) : unary(s, x / reg);
    }
}

// The index is checked before the reference is formed. STO copies X without changing the stack and
// sets lift.
quav_exec_result register_op(quav_state& s, const quav_step& step) {
    if (static_cast<unsigned>(step.arg) >= QUAV_REGS) return fail(s, kReg);
    double& reg = s.regs[step.arg];
    switch (step.op) {
        case quav_opcode::OP_STO:
            reg = quav_nz(s.x);
            s.lift = true;
            return quav_exec_result::QUAV_OK;
        case quav_opcode::OP_RCL: return push(s, reg);
        case quav_opcode::OP_STO_ADD:
        case quav_opcode::OP_STO_SUB:
        case quav_opcode::OP_STO_MUL:
        case quav_opcode::OP_STO_DIV: return store_arith(s, reg, step.op);
        default: return recall_arith(s, reg, step.op);
    }
}

// Limits the digit argument to 0..9. For example, FIX 12 acts as FIX 9.
int clamp_digit(int v) { return v < 0 ? 0 : v > 9 ? 9 : v; }

}  // namespace

// Returns nullopt for opcodes that are not stack, register or mode operations, so the dispatcher
// can try the next group.
std::optional<quav_exec_result> stack_op(quav_state& s, const quav_step& step, bool from_program) {
    switch (step.op) {
        case quav_opcode::OP_ENTER: return enter(s);
        // SWAP and the two rolls move values only, and each sets lift.
        case quav_opcode::OP_SWAP: {
            double x = s.x;
            s.x = s.y;
            s.y = x;
            s.lift = true;
            return quav_exec_result::QUAV_OK;
        }
        case quav_opcode::OP_RDN: {
            double x = s.x;
            s.x = s.y;
            s.y = s.z;
            s.z = s.t;
            s.t = x;
            s.lift = true;
            return quav_exec_result::QUAV_OK;
        }
        case quav_opcode::OP_RUP: {
            double t = s.t;
            s.t = s.z;
            s.z = s.y;
            s.y = s.x;
            s.x = t;
            s.lift = true;
            return quav_exec_result::QUAV_OK;
        }
        // last_x is set by the statistics sample steps (Σ+ and Σ−).
        case quav_opcode::OP_LASTX: return push(s, s.last_x);
        case quav_opcode::OP_CLX: return clear_x(s);
        // This also zeroes last_x. The registers and statistics sums are left untouched.
        case quav_opcode::OP_CLST:
            s.y = s.z = s.t = s.last_x = 0.0;
            return clear_x(s);
        // Typed during digit entry, CHS edits the entry text. From a program, or with no entry
        // active, it negates the value in X.
        case quav_opcode::OP_CHS:
            if (!from_program && s.entry_active) {
                orven_quav_input_chs(&s);
                return quav_exec_result::QUAV_OK;
            }
            s.x = quav_nz(-s.x);
            return quav_exec_result::QUAV_OK;
        // NUM is a literal step; the number it pushes is stored in step.value.
        case quav_opcode::OP_NUM: return push(s, step.value);
        case quav_opcode::OP_STO:
        case quav_opcode::OP_RCL:
        case quav_opcode::OP_STO_ADD:
        case quav_opcode::OP_STO_SUB:
        case quav_opcode::OP_STO_MUL:
        case quav_opcode::OP_STO_DIV:
        case quav_opcode::OP_RCL_ADD:
        case quav_opcode::OP_RCL_SUB:
        case quav_opcode::OP_RCL_MUL:
        case quav_opcode::OP_RCL_DIV: return register_op(s, step);
        // Only the data registers are cleared; the stack and the statistics sums stay as they
        // were.
        case quav_opcode::OP_CLREG:
            for (double& r : s.regs) r = 0.0;
            return quav_exec_result::QUAV_OK;
        case quav_opcode::OP_DEG: s.angle_mode = quav_angle_mode::QUAV_DEG; return quav_exec_result::QUAV_OK;
        case quav_opcode::OP_RAD: s.angle_mode = quav_angle_mode::QUAV_RAD; return quav_exec_result::QUAV_OK;
        case quav_opcode::OP_GRAD: s.angle_mode = quav_angle_mode::QUAV_GRAD; return quav_exec_result::QUAV_OK;
        case quav_opcode::OP_NORM: s.disp_mode = quav_disp_mode::QUAV_NORM; return quav_exec_result::QUAV_OK;
        case quav_opcode::OP_FIX:
        case quav_opcode::OP_SCI:
        case quav_opcode::OP_ENG:
            s.disp_mode = step.op == quav_opcode::OP_FIX   ? quav_disp_mode::QUAV_FIX
                          : step.op == quav_opcode::OP_SCI ? quav_disp_mode::QUAV_SCI
                                                           : quav_disp_mode::QUAV_ENG;
            s.digits = clamp_digit(step.arg);
            return quav_exec_result::QUAV_OK;
        default: return std::nullopt;
    }
}

}  // namespace quav_exec

}  // namespace quav
