// Two-variable statistics on the running sums.
#include <cmath>
#include <initializer_list>

#include "orven/quav/core/exec_internal.h"
#include "orven/quav/core/op_table.h"

namespace quav {

namespace quav_exec {
namespace {

constexpr const char* kEmpty = "Error: Stat empty";
constexpr const char* kStatN = "Error: Stat n";
constexpr const char* kStatN2 = "Error: Stat n<2";
constexpr const char* kCollinear = "Error: Collinear";

// All five new sums are computed before any is stored, so an overflow leaves the accumulators as
// they were. The old X goes to LASTX and X shows the new count, while Y stays the same.
quav_exec_result add_sample(quav_state& s) {
    double x = s.x, y = s.y;
    double sx = s.sum_x + x, sx2 = s.sum_x2 + x * x, sy = s.sum_y + y, sy2 = s.sum_y2 + y * y,
           sxy = s.sum_xy + x * y;
    for (double v : {sx, sx2, sy, sy2, sxy})
        if (!std::isfinite(v)) return fail(s, kOverflow);
    s.sum_x = sx;
    s.sum_x2 = sx2;
    s.sum_y = sy;
    s.sum_y2 = sy2;
    s.sum_xy = sxy;
    s.stat_n += 1;
    s.last_x = s.x;
    s.x = s.stat_n;
    s.lift = false;
    return quav_exec_result::QUAV_OK;
}

// This subtracts the current X and Y; nothing checks that this pair was ever added. Removing the
// last sample zeroes the sums outright, which discards rounding residue.
quav_exec_result remove_sample(quav_state& s) {
    if (s.stat_n < 1) return fail(s, kEmpty);
    double x = s.x, y = s.y;
    if (s.stat_n == 1) {
        s.sum_x = s.sum_x2 = s.sum_y = s.sum_y2 = s.sum_xy = 0.0;
    } else {
        s.sum_x -= x;
        s.sum_x2 -= x * x;
        s.sum_y -= y;
        s.sum_y2 -= y * y;
        s.sum_xy -= x * y;
    }
    s.stat_n -= 1;
    s.last_x = s.x;
    s.x = s.stat_n;
    s.lift = false;
    return quav_exec_result::QUAV_OK;
}

// X and Y become the two results, the old X and Y move to Z and T.
quav_exec_result two_results(quav_state& s, double new_x, double new_y) {
    if (!std::isfinite(new_x) || !std::isfinite(new_y)) return fail(s, kOverflow);
    double old_x = s.x, old_y = s.y;
    s.z = old_x;
    s.t = old_y;
    s.x = new_x == 0 ? 0.0 : new_x;
    s.y = new_y == 0 ? 0.0 : new_y;
    s.lift = true;
    return quav_exec_result::QUAV_OK;
}

// The sample form needs n >= 2 and the population form n >= 1. A variance that goes slightly
// negative through cancellation clamps to 0. For example, x values 1, 2, 3 give (14 − 36/3)/2 = 1.
quav_exec_result deviation(quav_state& s, bool sample) {
    double n = s.stat_n;
    double d = sample ? n - 1 : n;
    if (d < 1) return fail(s, kStatN);
    double vx = (s.sum_x2 - s.sum_x * s.sum_x / n) / d;
    double vy = (s.sum_y2 - s.sum_y * s.sum_y / n) / d;
    return two_results(s, std::sqrt(vx < 0 ? 0 : vx), std::sqrt(vy < 0 ? 0 : vy));
}

// Slope and intercept; false with the error set when there are none.
bool regression(quav_state& s, double& m, double& b) {
    // d is zero when every x is equal. For the points (1,2) and (2,4): d = 2·5 − 9 = 1, m = (2·10
    // − 3·6)/1 = 2, and b = (6 − 3·2)/2 = 0.
    if (s.stat_n < 2) {
        fail(s, kStatN2);
        return false;
    }
    double n = s.stat_n;
    double d = n * s.sum_x2 - s.sum_x * s.sum_x;
    if (std::fabs(d) < 1e-18) {
        fail(s, kCollinear);
        return false;
    }
    m = (n * s.sum_xy - s.sum_x * s.sum_y) / d;
    b = (s.sum_y - s.sum_x * m) / n;
    return true;
}

// Fails when either variable is constant. The result is clamped to [−1, 1] against rounding and
// pushed onto the stack.
quav_exec_result correlation(quav_state& s) {
    if (s.stat_n < 2) return fail(s, kStatN2);
    double n = s.stat_n;
    double dx = n * s.sum_x2 - s.sum_x * s.sum_x;
    double dy = n * s.sum_y2 - s.sum_y * s.sum_y;
    if (dx <= 0 || dy <= 0) return fail(s, kDomain);
    double r = (n * s.sum_xy - s.sum_x * s.sum_y) / std::sqrt(dx * dy);
    if (r > 1) r = 1;
    if (r < -1) r = -1;
    return push(s, r);
}

}  // namespace

std::optional<quav_exec_result> stat_op(quav_state& s, const quav_step& step) {
    switch (step.op) {
        case quav_opcode::OP_SIG_ADD: return add_sample(s);
        case quav_opcode::OP_SIG_SUB: return remove_sample(s);
        case quav_opcode::OP_MEAN:
            if (s.stat_n < 1) return fail(s, kEmpty);
            return two_results(s, s.sum_x / s.stat_n, s.sum_y / s.stat_n);
        case quav_opcode::OP_SDEV: return deviation(s, true);
        case quav_opcode::OP_PSDEV: return deviation(s, false);
        case quav_opcode::OP_LR: {
            double m = 0, b = 0;
            if (!regression(s, m, b)) return quav_exec_result::QUAV_ERROR;
            // X receives the intercept b and Y the slope m.
            return two_results(s, b, m);
        }
        case quav_opcode::OP_CORR: return correlation(s);
        case quav_opcode::OP_YHAT: {
            double m = 0, b = 0;
            if (!regression(s, m, b)) return quav_exec_result::QUAV_ERROR;
            // Replaces X with the predicted y at that x.
            return unary(s, b + s.x * m);
        }
        case quav_opcode::OP_N: return push(s, s.stat_n);
        case quav_opcode::OP_CLSIG:
            s.stat_n = 0;
            s.sum_x = s.sum_x2 = s.sum_y = s.sum_y2 = s.sum_xy = 0.0;
            return quav_exec_result::QUAV_OK;
        default: return std::nullopt;
    }
}

}  // namespace quav_exec

}  // namespace quav
