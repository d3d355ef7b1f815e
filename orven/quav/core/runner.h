// Running programs in timer ticks: R/S, stop, the tick, single step and
// inserting a step at the program cursor. The window side is reached only
// through quav_runner_host, so the logic runs under a fake clock in tests.
#ifndef ORVEN_QUAV_CORE_RUNNER_H
#define ORVEN_QUAV_CORE_RUNNER_H

#include <cstdint>

#include "orven/quav/core/state.h"

namespace quav {

constexpr int QUAV_TICK_MS = 16;
constexpr int QUAV_STEPS_PER_TICK = 1000;
constexpr int QUAV_MAX_RUN_STEPS = 100000;
constexpr int QUAV_PAUSE_MS = 700;

class quav_runner_host {
public:
    virtual ~quav_runner_host() = default;
    virtual int64_t now_ms() = 0;                     // monotonic clock
    virtual void start_timer() = 0;                   // the 16 ms repeating tick
    virtual void stop_timer() = 0;
    virtual void toast(const char* text, int ms) = 0;
    virtual void save_state() = 0;
    virtual void redraw() = 0;
    virtual void sync_prgm_scroll() = 0;
    virtual bool program_list_visible() = 0;
    virtual void show_calculator_tab() = 0;           // compact layout only
};

// Keypad shift: none, f or g.
enum class quav_shift { SHIFT_NONE = 0, SHIFT_F = 1, SHIFT_G = 2 };

// The run state outside the model.
struct quav_runner {
    quav_state& model;
    int& prgm_cursor;
    int64_t& pause_until_ms;
    quav_shift& shift;
    quav_runner_host& host;
};

void start_or_toggle_vm(quav_runner& r);
void stop_vm(quav_runner& r, bool with_toast);
void on_vm_tick(quav_runner& r);
void step_vm_once(quav_runner& r);
void insert_prgm_step(quav_runner& r, const quav_step& step);

// Sets the run state for a program that the model was told to run (R/S or an
// interactive GSB) and installs the timer.
void begin_vm_run(quav_runner& r);

}  // namespace quav

#endif
