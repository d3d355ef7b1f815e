// The calculator model: stack, registers, statistics, program and run state.
#ifndef ORVEN_QUAV_CORE_STATE_H
#define ORVEN_QUAV_CORE_STATE_H

#include <cstdint>

#include "orven/quav/core/op_table.h"

namespace quav {

enum class quav_angle_mode : int { QUAV_DEG = 0, QUAV_RAD = 1, QUAV_GRAD = 2 };
enum class quav_disp_mode : int { QUAV_NORM = 0, QUAV_FIX = 1, QUAV_SCI = 2, QUAV_ENG = 3 };

enum class quav_exec_result : int { QUAV_OK = 0, QUAV_HALT = 1, QUAV_PAUSE = 2, QUAV_ERROR = 3 };

constexpr int QUAV_REGS = 20;
constexpr int QUAV_MAX_STEPS = 100;
constexpr int QUAV_RET_DEPTH = 16;

// One program step; also the form in which an interactive operation reaches
// the engine.
struct quav_step {
    quav_opcode op;
    double value;    // number of a NUM step
    char text[32];   // NUM literal as typed or read (for the file writers)
    int arg;         // register, label or digit; 0 when the op takes none
};

struct quav_state {
    double x, y, z, t;
    double last_x;
    bool lift;
    bool entry_active;
    char entry[48];
    quav_angle_mode angle_mode;
    quav_disp_mode disp_mode;
    int digits;
    double regs[QUAV_REGS];
    int stat_n;
    double sum_x, sum_x2, sum_y, sum_y2, sum_xy;
    quav_step steps[QUAV_MAX_STEPS];
    int step_count;
    int pc;
    int ret_stack[QUAV_RET_DEPTH];
    int ret_depth;
    bool running;
    bool paused;
    int steps_run;
    char title[64];
    char description[160];
    char program_path[576];
    char error[64];
    uint64_t rng_state;
};

// Zero-filled model with 4 digits and the title "Untitled"; rng_state 0.
void orven_quav_state_init(quav_state& s);

// Commits a pending entry (lift on, entry off, text emptied, X := value).
// False with "Error: Syntax" in `error` when the text does not parse; the
// entry then stays as it was.
bool orven_quav_commit_entry(quav_state& s);

}  // namespace quav

#endif
