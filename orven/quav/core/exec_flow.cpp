// Labels, jumps, subroutines, loop counters, tests, pause and stop.
#include <cmath>

#include "orven/quav/core/exec_internal.h"
#include "orven/quav/core/op_table.h"
#include "orven/quav/core/text.h"

namespace quav {

namespace quav_exec {
namespace {

// This message is used when a GTO or GSB names a label that no LBL step in the program carries.
constexpr const char* kLabel = "Error: Label";
constexpr const char* kSubDepth = "Error: Sub depth";

// Scans from step 0 and returns the index of the first LBL step whose argument matches. Execution
// resumes at the LBL step itself, which flow_op treats as a no-op. If a label is duplicated, the
// first one wins. The scan stops at both step_count and QUAV_MAX_STEPS.
int find_label(const quav_state& s, int label) {
    for (int i = 0; i < s.step_count && i < QUAV_MAX_STEPS; ++i)
        if (s.steps[i].op == quav_opcode::OP_LBL && s.steps[i].arg == label) return i;
    return -1;
}

// A program step arrives with pc already past it, so one more increment skips the step that
// follows the test or loop step. When pc is already at step_count, it stays there.
void skip_next(quav_state& s) {
    if (s.pc < s.step_count) s.pc += 1;
}

// In a program, GSB pushes the current pc, which already points past the GSB step, so RTN resumes
// after the call. The depth check comes before the label search, so a full return stack reports
// Sub depth even when the label is also missing. Typed interactively, GSB starts a fresh run at
// the label: it clears the return stack, the pause flag, steps_run and the error text.
quav_exec_result gsb(quav_state& s, int label, bool from_program) {
    if (from_program) {
        if (s.ret_depth > QUAV_RET_DEPTH - 1) return fail(s, kSubDepth);
        int at = find_label(s, label);
        if (at < 0) return fail(s, kLabel);
        s.ret_stack[s.ret_depth++] = s.pc;
        s.pc = at;
        return quav_exec_result::QUAV_OK;
    }
    int at = find_label(s, label);
    if (at < 0) return fail(s, kLabel);
    s.pc = at < s.step_count ? at : 0;
    s.ret_depth = 0;
    s.running = true;
    s.paused = false;
    s.steps_run = 0;
    s.error[0] = '\0';
    return quav_exec_result::QUAV_OK;
}

// Typed interactively, RTN only rewinds pc to 0 and empties the return stack. In a program with an
// empty return stack, it ends the run with QUAV_HALT. Otherwise it pops the return address.
quav_exec_result rtn(quav_state& s, bool from_program) {
    if (!from_program || s.ret_depth == 0) {
        s.pc = 0;
        s.ret_depth = 0;
        if (!from_program) return quav_exec_result::QUAV_OK;
        s.running = false;
        return quav_exec_result::QUAV_HALT;
    }
    s.pc = s.ret_stack[--s.ret_depth];
    return quav_exec_result::QUAV_OK;
}

// Loop counter of the form +-iiiii.fffcc: counter i, limit fff, step cc.
quav_exec_result loop_counter(quav_state& s, const quav_step& step, bool from_program) {
    // Casting to unsigned turns a negative register index into a huge value, so this single
    // compare rejects both negative indexes and indexes at or beyond QUAV_REGS.
    if (static_cast<unsigned>(step.arg) >= QUAV_REGS) return fail(s, kReg);
    double v = s.regs[step.arg];
    double a = std::fabs(v);
    // The 1e-9 nudge reads a value like 4.9999999999 as counter 5. In that case a - whole is
    // negative, so the fraction clamps to f = 0.
    double whole = std::trunc(a + 1e-9);
    double i = v < 0 ? -whole : whole;
    // The first five fractional digits form fffcc. For example, 3.01002 gives whole 3, f = 1002,
    // limit 10 and step 2.
    double fr = std::round((a - whole) * 100000.0);
    int f = fr < 0 ? 0 : fr > 99999 ? 99999 : static_cast<int>(fr);
    int limit = f / 100;
    int c = f % 100;
    // A step field of 00 counts by 1.
    if (c == 0) c = 1;
    // Tracing 3.01002: ISG gives 5, and 5 > 10 is false, so no skip. DSE gives 1, and 1 <= 10 is
    // true, so the next step is skipped.
    double counter = step.op == quav_opcode::OP_ISG ? i + c : i - c;
    double sign = counter < 0 ? -1.0 : 1.0;
    // The new counter takes the sign, and the unchanged limit and step ride on its fraction. For
    // example, counter 5 with f = 1002 stores 5.01002.
    double stored = sign * (std::fabs(counter) + f / 100000.0);
    if (!std::isfinite(stored)) return fail(s, kOverflow);
    s.regs[step.arg] = quav_nz(stored);
    // Typed interactively, the register still updates, but no step is ever skipped.
    if (from_program) {
        bool skip = step.op == quav_opcode::OP_ISG ? counter > limit : counter <= limit;
        if (skip) skip_next(s);
    }
    return quav_exec_result::QUAV_OK;
}

// The default case covers OP_X_GE_Y. The caller passes only opcodes in the range from X_EQ_0 to
// X_GE_Y.
bool test_holds(const quav_state& s, quav_opcode op) {
    const double x = s.x, y = s.y;
    switch (op) {
        case quav_opcode::OP_X_EQ_0: return x == 0;
        case quav_opcode::OP_X_NE_0: return x != 0;
        case quav_opcode::OP_X_LT_0: return x < 0;
        case quav_opcode::OP_X_GT_0: return x > 0;
        case quav_opcode::OP_X_LE_0: return x <= 0;
        case quav_opcode::OP_X_GE_0: return x >= 0;
        case quav_opcode::OP_X_EQ_Y: return x == y;
        case quav_opcode::OP_X_NE_Y: return x != y;
        case quav_opcode::OP_X_LT_Y: return x < y;
        case quav_opcode::OP_X_GT_Y: return x > y;
        case quav_opcode::OP_X_LE_Y: return x <= y;
        default: return x >= y;
    }
}

}  // namespace

// Returns nullopt for opcodes that are not flow operations, so the dispatcher can try the next
// group.
std::optional<quav_exec_result> flow_op(quav_state& s, const quav_step& step, bool from_program) {
    switch (step.op) {
        case quav_opcode::OP_LBL: return quav_exec_result::QUAV_OK;
        // Unlike GSB, GTO sets pc in both modes and neither touches the return stack nor changes
        // running.
        case quav_opcode::OP_GTO: {
            int at = find_label(s, step.arg);
            if (at < 0) return fail(s, kLabel);
            s.pc = at;
            return quav_exec_result::QUAV_OK;
        }
        case quav_opcode::OP_GSB: return gsb(s, step.arg, from_program);
        case quav_opcode::OP_RTN: return rtn(s, from_program);
        case quav_opcode::OP_ISG:
        case quav_opcode::OP_DSE: return loop_counter(s, step, from_program);
        case quav_opcode::OP_PAUSE:
            if (!from_program) return quav_exec_result::QUAV_OK;
            s.paused = true;
            return quav_exec_result::QUAV_PAUSE;
        // Typed interactively, STOP still returns QUAV_HALT, but it leaves running and paused as
        // they were.
        case quav_opcode::OP_STOP:
            if (from_program) {
                s.running = false;
                s.paused = false;
            }
            return quav_exec_result::QUAV_HALT;
        default:
            // This range check relies on the twelve test opcodes being contiguous in the enum. A
            // test that fails skips the next step, so each test reads as "do the next step if
            // true". Typed interactively, a test does nothing.
            if (step.op >= quav_opcode::OP_X_EQ_0 && step.op <= quav_opcode::OP_X_GE_Y) {
                if (from_program && !test_holds(s, step.op)) skip_next(s);
                return quav_exec_result::QUAV_OK;
            }
            return std::nullopt;
    }
}

}  // namespace quav_exec

}  // namespace quav
