// Stack manipulation, data registers and display and angle modes.
#include <cmath>

#include "orven/quav/core/entry.h"
#include "orven/quav/core/exec_internal.h"
#include "orven/quav/core/op_table.h"
#include "orven/quav/core/text.h"

namespace quav {

namespace quav_exec {
namespace {

int clear_x(quav_state& s) {
    s.x = 0.0;
    s.lift = false;
    s.entry_active = false;
    s.entry[0] = '\0';
    return QUAV_OK;
}

int enter(quav_state& s) {
    if (s.entry_active && !orven_quav_commit_entry(s)) return QUAV_ERROR;
    s.t = s.z;
    s.z = s.y;
    s.y = s.x;
    s.lift = false;
    return QUAV_OK;
}

int store_arith(quav_state& s, double& reg, quav_opcode op) {
    double x = s.x, r = 0.0;
    switch (op) {
        case OP_STO_ADD: r = reg + x; break;
        case OP_STO_SUB: r = reg - x; break;
        case OP_STO_MUL: r = reg * x; break;
        default:
            if (x == 0) return fail(s, kDivZero);
            r = reg / x;
            break;
    }
    if (!std::isfinite(r)) return fail(s, kOverflow);
    reg = quav_nz(r);
    s.lift = true;
    return QUAV_OK;
}

int recall_arith(quav_state& s, double reg, quav_opcode op) {
    double x = s.x;
    switch (op) {
        case OP_RCL_ADD: return unary(s, x + reg);
        case OP_RCL_SUB: return unary(s, x - reg);
        case OP_RCL_MUL: return unary(s, x * reg);
        default: return reg == 0 ? fail(s, kDivZero) : unary(s, x / reg);
    }
}

int register_op(quav_state& s, const quav_step& step) {
    if (static_cast<unsigned>(step.arg) >= QUAV_REGS) return fail(s, kReg);
    double& reg = s.regs[step.arg];
    switch (step.op) {
        case OP_STO:
            reg = quav_nz(s.x);
            s.lift = true;
            return QUAV_OK;
        case OP_RCL: return push(s, reg);
        case OP_STO_ADD:
        case OP_STO_SUB:
        case OP_STO_MUL:
        case OP_STO_DIV: return store_arith(s, reg, step.op);
        default: return recall_arith(s, reg, step.op);
    }
}

int clamp_digit(int v) { return v < 0 ? 0 : v > 9 ? 9 : v; }

}  // namespace

int stack_op(quav_state& s, const quav_step& step, bool from_program) {
    switch (step.op) {
        case OP_ENTER: return enter(s);
        case OP_SWAP: {
            double x = s.x;
            s.x = s.y;
            s.y = x;
            s.lift = true;
            return QUAV_OK;
        }
        case OP_RDN: {
            double x = s.x;
            s.x = s.y;
            s.y = s.z;
            s.z = s.t;
            s.t = x;
            s.lift = true;
            return QUAV_OK;
        }
        case OP_RUP: {
            double t = s.t;
            s.t = s.z;
            s.z = s.y;
            s.y = s.x;
            s.x = t;
            s.lift = true;
            return QUAV_OK;
        }
        case OP_LASTX: return push(s, s.last_x);
        case OP_CLX: return clear_x(s);
        case OP_CLST:
            s.y = s.z = s.t = s.last_x = 0.0;
            return clear_x(s);
        case OP_CHS:
            if (!from_program && s.entry_active) {
                orven_quav_input_chs(&s);
                return QUAV_OK;
            }
            s.x = quav_nz(-s.x);
            return QUAV_OK;
        case OP_NUM: return push(s, step.value);
        case OP_STO:
        case OP_RCL:
        case OP_STO_ADD:
        case OP_STO_SUB:
        case OP_STO_MUL:
        case OP_STO_DIV:
        case OP_RCL_ADD:
        case OP_RCL_SUB:
        case OP_RCL_MUL:
        case OP_RCL_DIV: return register_op(s, step);
        case OP_CLREG:
            for (double& r : s.regs) r = 0.0;
            return QUAV_OK;
        case OP_DEG: s.angle_mode = QUAV_DEG; return QUAV_OK;
        case OP_RAD: s.angle_mode = QUAV_RAD; return QUAV_OK;
        case OP_GRAD: s.angle_mode = QUAV_GRAD; return QUAV_OK;
        case OP_NORM: s.disp_mode = QUAV_NORM; return QUAV_OK;
        case OP_FIX:
        case OP_SCI:
        case OP_ENG:
            s.disp_mode = step.op == OP_FIX ? QUAV_FIX : step.op == OP_SCI ? QUAV_SCI : QUAV_ENG;
            s.digits = clamp_digit(step.arg);
            return QUAV_OK;
        default: return kUnhandled;
    }
}

}  // namespace quav_exec

}  // namespace quav
