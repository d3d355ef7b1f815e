/*
 * Drives program execution. start_or_toggle_vm or begin_vm_run starts the host timer, and each
 * on_vm_tick runs up to QUAV_STEPS_PER_TICK steps through exec_at_pc. It stops on a halt, an
 * error, a pause, the end of the program or the QUAV_MAX_RUN_STEPS limit. A pause stores a wake
 * time in pause_until_ms, and later ticks return early until it passes. Ending paths go through
 * end_run, which stops the timer, moves the program cursor to pc, saves and redraws. step_vm_once
 * runs one step without the timer, and insert_prgm_step edits the step array at the cursor.
 */
#include "orven/quav/core/runner.h"

#include "base/text.h"
#include "orven/quav/core/exec.h"

namespace quav {

namespace {

// Clamps to [0, step_count], so the cursor may sit one past the last step, where an insert
// appends; e.g. step_count 5 and v 9 give 5.
int clamp_cursor(const quav_state& m, int v) { return v < 0 ? 0 : v > m.step_count ? m.step_count : v; }

bool pc_in_program(const quav_state& m) { return m.pc >= 0 && m.pc < m.step_count; }

void halt(quav_runner& r) {
    r.model.running = false;
    r.model.paused = false;
    r.host.stop_timer();
}

void end_run(quav_runner& r) {
    halt(r);
    // pc can hold any value after a run, so it is clamped before it becomes the listing cursor.
    r.prgm_cursor = clamp_cursor(r.model, r.model.pc);
    r.host.sync_prgm_scroll();
    r.host.save_state();
    r.host.redraw();
}

void end_run_with_error(quav_runner& r) {
    halt(r);
    // The error toast goes out before end_run redraws; halt is simply repeated inside end_run.
    if (r.model.error[0]) r.host.toast(r.model.error, 2000);
    end_run(r);
}

// Executes the step at pc as a program step.
quav_exec_result exec_at_pc(quav_state& m) {
    // pc moves past the step before it runs, so any pc the step itself sets is left in place.
    quav_step step = m.steps[m.pc];
    m.pc += 1;
    m.steps_run += 1;
    return orven_quav_exec_step(&m, &step, true);
}

// After a normal step: running off the end returns from a subroutine or
// ends the program. True when the program ended.
bool fell_off_end(quav_state& m) {
    // With 10 steps and pc 10: ret_depth 2 resumes at ret_stack[1]; ret_depth 0 rewinds pc to 0
    // and ends the run.
    if (m.pc < m.step_count) return false;
    if (m.ret_depth > 0) {
        m.pc = m.ret_stack[--m.ret_depth];
        return false;
    }
    m.pc = 0;
    m.running = false;
    return true;
}

}  // namespace

void begin_vm_run(quav_runner& r) {
    r.pause_until_ms = 0;
    r.host.show_calculator_tab();
    r.host.start_timer();
}

void start_or_toggle_vm(quav_runner& r) {
    quav_state& m = r.model;
    if (m.running) {
        stop_vm(r, true);
        return;
    }
    if (m.step_count <= 0) {
        r.host.toast("No program loaded", 1500);
        r.host.redraw();
        return;
    }
    // Resumes from pc if it still points into the program, else from a valid program cursor, else
    // from step 0.
    int start = 0;
    if (pc_in_program(m)) start = m.pc;
    else if (r.prgm_cursor >= 0 && r.prgm_cursor < m.step_count) start = r.prgm_cursor;
    // A half-typed number is committed to X before the run; if it does not parse, the run is
    // refused and the entry stays.
    if (m.entry_active && !orven_quav_commit_entry(m)) {
        r.host.toast(m.error, 1500);
        r.host.redraw();
        return;
    }
    m.pc = start;
    m.ret_depth = 0;
    m.running = true;
    m.paused = false;
    m.steps_run = 0;
    m.error[0] = '\0';
    begin_vm_run(r);
    r.host.redraw();
}

void stop_vm(quav_runner& r, bool with_toast) {
    halt(r);
    r.pause_until_ms = 0;
    r.host.save_state();
    if (with_toast) r.host.toast("Program stopped", 1200);
    r.host.redraw();
}

void on_vm_tick(quav_runner& r) {
    quav_state& m = r.model;
    if (!m.running) {
        r.host.stop_timer();
        return;
    }
    if (m.paused) {
        if (r.host.now_ms() < r.pause_until_ms) return;
        m.paused = false;
        r.pause_until_ms = 0;
        if (!m.running) {
            end_run(r);
            return;
        }
    }
    // 1000 steps per 16 ms tick reach the 100000-step limit after 100 ticks, about 1.6 s of
    // running.
    for (int i = 0; i < QUAV_STEPS_PER_TICK; ++i) {
        if (m.steps_run >= QUAV_MAX_RUN_STEPS) {
            base::copy_bounded(m.error, "Max steps reached");
            end_run_with_error(r);
            return;
        }
        if (m.step_count <= 0) {
            end_run(r);
            return;
        }
        // A jump can leave pc outside the program; the run then ends with pc and the return stack
        // reset.
        if (!pc_in_program(m)) {
            m.pc = 0;
            m.ret_depth = 0;
            end_run(r);
            return;
        }
        quav_exec_result res = exec_at_pc(m);
        if (res == quav_exec_result::QUAV_ERROR) {
            end_run_with_error(r);
            return;
        }
        if (res == quav_exec_result::QUAV_HALT) {
            end_run(r);
            return;
        }
        // This tick stops at the pause, and the next step runs once a tick finds QUAV_PAUSE_MS
        // (700 ms) have passed.
        if (res == quav_exec_result::QUAV_PAUSE) {
            r.pause_until_ms = r.host.now_ms() + QUAV_PAUSE_MS;
            r.host.redraw();
            return;
        }
        if (fell_off_end(m)) {
            end_run(r);
            return;
        }
    }
    r.host.redraw();
}

void step_vm_once(quav_runner& r) {
    quav_state& m = r.model;
    // A timer-driven run is stopped first, so the tick and the manual step never both advance pc.
    if (m.running) stop_vm(r, false);
    if (m.step_count <= 0) {
        r.host.toast("No program loaded", 1400);
        r.host.redraw();
        return;
    }
    // With the listing shown, stepping starts at the selected step.
    if (r.host.program_list_visible() && r.prgm_cursor >= 0 && r.prgm_cursor < m.step_count)
        m.pc = r.prgm_cursor;
    if (m.entry_active && !orven_quav_commit_entry(m)) {
        r.prgm_cursor = clamp_cursor(m, m.pc);
        r.host.toast(m.error, 1800);
    } else if (!pc_in_program(m)) {
        m.pc = 0;
        m.ret_depth = 0;
        r.prgm_cursor = 0;
        m.running = false;
        m.paused = false;
    } else {
        quav_exec_result res = exec_at_pc(m);
        if (res == quav_exec_result::QUAV_ERROR) {
            m.running = false;
            m.paused = false;
            r.host.toast(m.error, 1800);
        } else if (res == quav_exec_result::QUAV_HALT) {
            m.running = false;
            m.paused = false;
        } else if (res == quav_exec_result::QUAV_OK) {
            fell_off_end(m);
        }
        r.prgm_cursor = clamp_cursor(m, m.pc);
    }
    r.host.sync_prgm_scroll();
    r.host.save_state();
    r.host.redraw();
}

void insert_prgm_step(quav_runner& r, const quav_step& step) {
    quav_state& m = r.model;
    m.error[0] = '\0';
    // The array holds QUAV_MAX_STEPS (100) steps, and the shift below needs one free slot.
    if (m.step_count >= QUAV_MAX_STEPS) {
        base::copy_bounded(m.error, "Program full (100)");
        r.host.toast(m.error, 1800);
        r.host.redraw();
        return;
    }
    int at = clamp_cursor(m, r.prgm_cursor);
    // Moves steps from the end down so none is overwritten; with count 3 and at 1, steps[3] gets
    // steps[2] and steps[2] gets steps[1]. The new step then goes to steps[1], and the cursor
    // moves to 2 so the next insert follows it.
    for (int i = m.step_count; i > at; --i) m.steps[i] = m.steps[i - 1];
    m.steps[at] = step;
    m.step_count += 1;
    r.prgm_cursor += 1;
    // A recorded step uses up any pending f or g shift.
    r.shift = quav_shift::SHIFT_NONE;
    r.host.sync_prgm_scroll();
    r.host.save_state();
    r.host.redraw();
}

}  // namespace quav
