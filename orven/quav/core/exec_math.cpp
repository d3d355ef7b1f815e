// Arithmetic, powers, logarithms, trigonometry, conversions and counting.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "orven/quav/core/exec_internal.h"
#include "orven/quav/core/op_table.h"
#include "orven/quav/core/rng.h"

namespace quav {

namespace quav_exec {
namespace {

// Factors for degrees and gradians to radians and back: π/180, 180/π, π/200 and 200/π.
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kGradToRad = 0.015707963267948967;
constexpr double kRadToGrad = 63.66197723675813;

double to_radians(const quav_state& s, double v) {
    if (s.angle_mode == quav_angle_mode::QUAV_DEG) return v * kDegToRad;
    if (s.angle_mode == quav_angle_mode::QUAV_GRAD) return v * kGradToRad;
    return v;
}

double from_radians(const quav_state& s, double v) {
    if (s.angle_mode == quav_angle_mode::QUAV_DEG) return v * kRadToDeg;
    if (s.angle_mode == quav_angle_mode::QUAV_GRAD) return v * kRadToGrad;
    return v;
}

// Half a turn and a quarter turn in the angle mode's unit (0 in RAD).
double half_turn(const quav_state& s) {
    return s.angle_mode == quav_angle_mode::QUAV_DEG ? 180.0 : s.angle_mode == quav_angle_mode::QUAV_GRAD ? 200.0 : 0.0;
}

// Checks whether |x| modulo a half turn lies within 1e-12 of a quarter turn. For example, 270 in
// DEG gives fmod 90, which is a quarter turn. In RAD the half turn is 0, so the check returns
// false before it can call fmod by zero.
bool at_quarter_turn(const quav_state& s, double x) {
    double h = half_turn(s);
    return h != 0.0 && std::fabs(std::fmod(std::fabs(x), h) - h / 2) < 1e-12;
}

// In DEG and GRAD, a whole multiple of a half turn snaps to exactly 0 instead of a residue such as
// sin(180°) ≈ 1.2e-16. RAD has no such exact case.
quav_exec_result op_sin(quav_state& s) {
    double x = s.x;
    double r = std::sin(to_radians(s, x));
    double h = half_turn(s);
    if (std::fabs(r) < 1e-15 && x != 0.0 && h != 0.0 && std::fabs(std::fmod(x, h)) < 1e-12) r = 0.0;
    return unary(s, r);
}

quav_exec_result op_cos(quav_state& s) {
    // At 90°, 270° or 100 grad, this returns an exact 0 in place of the cosine's small rounding
    // residue.
    if (at_quarter_turn(s, s.x)) return unary(s, 0.0);
    return unary(s, std::cos(to_radians(s, s.x)));
}

// The quarter-turn check catches 90° exactly. The limit of 1e15 catches RAD inputs near π/2, where
// the tangent is huge but still finite.
quav_exec_result op_tan(quav_state& s) {
    if (at_quarter_turn(s, s.x)) return fail(s, kDomain);
    double r = std::tan(to_radians(s, s.x));
    if (!std::isfinite(r) || std::fabs(r) > 1e15) return fail(s, kDomain);
    return unary(s, r);
}

// Sign, whole hours, whole minutes and the rest of |x| read with `base`
// minutes per hour-unit: 60 from decimal hours, 100 from H.MMSS.
struct hour_parts {
    // m is the fraction of an hour scaled by base, mm is its whole part, and rest is m's fraction
    // scaled by base again.
    double sign, h, m, mm, rest;
};

// For x = 1.5 with base 60: h = 1, m = 30, mm = 30, rest = 0. For H.MMSS 1.3045 with base 100: h =
// 1, mm = 30, rest ≈ 45. The small nudges absorb binary error, so 0.3 × 100 = 29.99999999999998
// still floors to 30.
hour_parts split_hours(double x, double base) {
    hour_parts p{};
    p.sign = x < 0 ? -1.0 : 1.0;
    double a = std::fabs(x);
    p.h = std::trunc(a + 1e-12);
    p.m = (a - p.h) * base;
    p.mm = std::floor(p.m + 1e-9);
    p.rest = (p.m - p.mm) * base;
    return p;
}

// Seconds that would round up to 60 carry into minutes, and 60 minutes carry into the hour. For
// example, 1.5 gives 1.3, and 2.999999999 gives 3.0.
quav_exec_result op_to_hms(quav_state& s) {
    hour_parts p = split_hours(s.x, 60.0);
    double sec = p.rest;
    if (sec >= 59.9999995) {
        p.mm += 1.0;
        sec = 0.0;
    }
    if (p.mm >= 60.0) {
        p.mm -= 60.0;
        p.h += 1.0;
    }
    return unary(s, p.sign * (p.h + p.mm / 100.0 + sec / 10000.0));
}

// For example, 1.3045 becomes 1 + 30/60 + 45/3600 = 1.5125. Minutes or seconds of 60 or more are
// not rejected.
quav_exec_result op_to_h(quav_state& s) {
    hour_parts p = split_hours(s.x, 100.0);
    return unary(s, p.sign * (p.h + p.mm / 60.0 + p.rest / 3600.0));
}

// A negative base needs an integer exponent, and zero needs a positive one. A non-finite result,
// including overflow such as 10^400, is reported as Domain.
quav_exec_result op_pow(quav_state& s) {
    double y = s.y, x = s.x;
    if (y < 0 && !integral(x, 1e-12)) return fail(s, kDomain);
    if (y == 0 && x <= 0) return fail(s, kDomain);
    return binary(s, std::pow(y, x), kDomain);
}

// A negative radicand is allowed only for an odd integer root. For example, y = −8 with x = 3
// gives −(8^(1/3)) = −2, while x = 2 fails.
quav_exec_result op_xroot(quav_state& s) {
    double y = s.y, x = s.x;
    if (x == 0) return fail(s, kDivZero);
    if (y < 0) {
        if (integral(x, 1e-9) && std::llround(x) % 2 != 0) return binary(s, -std::pow(-y, 1.0 / x));
        return fail(s, kDomain);
    }
    if (y == 0 && x < 0) return fail(s, kDomain);
    return binary(s, std::pow(y, 1.0 / x), kDomain);
}

// Negative integers are poles of the gamma function. Any x above 170 overflows a double, since
// 171! does. Integers from 0 to 20 are multiplied out, and every other value goes through
// tgamma(x+1); for example, 0.5 gives about 0.8862.
quav_exec_result op_fact(quav_state& s) {
    double x = s.x;
    if (x < 0 && integral(x, 1e-12)) return fail(s, kDomain);
    if (x > 170) return fail(s, kOverflow);
    if (x >= 0 && x <= 20 && integral(x, 1e-12)) {
        double r = 1.0;
        for (long i = 2; i <= std::lround(x); ++i) r *= static_cast<double>(i);
        return unary(s, r);
    }
    return unary(s, std::tgamma(x + 1.0));
}

// The operands must be whole numbers with 0 <= k <= n <= 1000. For nCr the loop runs over min(k,
// n−k), and after step i it holds C(n−kk+i, i). For example, n = 5 and k = 2 gives 4, then 4 × 5 /
// 2 = 10. The final round removes leftover fractions.
quav_exec_result op_counting(quav_state& s, bool combinations) {
    double y = s.y, x = s.x;
    if (y < -1e-12 || x < -1e-12) return fail(s, kDomain);
    if (!integral(y, 1e-9) || !integral(x, 1e-9)) return fail(s, kDomain);
    // Out of range either way; keeps the integer rounding below defined.
    if (std::fabs(y) > 1e6 || std::fabs(x) > 1e6) return fail(s, kDomain);
    long n = std::lround(y), k = std::lround(x);
    if (n > 1000 || n < k) return fail(s, kDomain);
    double r = 1.0;
    if (combinations) {
        long kk = k < n - k ? k : n - k;
        for (long i = 1; i <= kk; ++i) {
            r = r * static_cast<double>(n - kk + i) / static_cast<double>(i);
            if (!std::isfinite(r)) return fail(s, kOverflow);
        }
    } else {
        // nPr multiplies n down through k factors. For example, 5P2 = 5 × 4 = 20.
        for (long i = 1; i <= k; ++i) {
            r *= static_cast<double>(n - i + 1);
            if (!std::isfinite(r)) return fail(s, kOverflow);
        }
    }
    return binary(s, std::round(r));
}

// The function works on absolute values. The bound 1e15 keeps llround in range and keeps whole
// values exact in a double. LCM divides before it multiplies, so 4 and 6 give 4/2 × 6 = 12. LCM
// with a zero operand gives 0, GCD(0,0) fails, and GCD(a,0) gives a.
quav_exec_result op_gcd_lcm(quav_state& s, bool lcm) {
    double y = s.y, x = s.x;
    if (!integral(x, 1e-9) || !integral(y, 1e-9) || std::fabs(x) > 1e15 || std::fabs(y) > 1e15)
        return fail(s, kDomain);
    int64_t ry = std::llround(y), rx = std::llround(x);
    uint64_t a = static_cast<uint64_t>(ry < 0 ? -ry : ry);
    uint64_t b = static_cast<uint64_t>(rx < 0 ? -rx : rx);
    auto gcd = [](uint64_t p, uint64_t q) {
        while (q != 0) {
            uint64_t t = p % q;
            p = q;
            q = t;
        }
        return p;
    };
    if (lcm) {
        if (ry == 0 || rx == 0) return binary(s, 0.0);
        double g = static_cast<double>(gcd(a, b));
        return binary(s, static_cast<double>(a) / g * static_cast<double>(b));
    }
    if (a == 0 && b == 0) return fail(s, kDomain);
    if (b == 0) return binary(s, static_cast<double>(a));
    return binary(s, static_cast<double>(gcd(a, b)));
}

}  // namespace

// X and Y are read before dispatch. binary combines Y and X into one result, while unary replaces
// X alone.
std::optional<quav_exec_result> math_op(quav_state& s, const quav_step& step) {
    const double x = s.x, y = s.y;
    switch (step.op) {
        case quav_opcode::OP_ADD: return binary(s, y + x);
        case quav_opcode::OP_SUB: return binary(s, y - x);
        case quav_opcode::OP_MUL: return binary(s, y * x);
        case quav_opcode::OP_DIV: return x == 0 ? fail(s, kDivZero) : binary(s, y / x);
        // This is floored modulo, so the result takes the sign of X. For example, −7 MOD 3 = −7 −
        // 3 × floor(−2.33) = 2.
        case quav_opcode::OP_MOD: return x == 0 ? fail(s, kDivZero) : binary(s, y - x * std::floor(y / x));
        case quav_opcode::OP_POW: return op_pow(s);
        case quav_opcode::OP_XROOT: return op_xroot(s);
        case quav_opcode::OP_ABS: return unary(s, std::fabs(x));
        case quav_opcode::OP_INT: return unary(s, std::trunc(x));
        case quav_opcode::OP_FRAC: return unary(s, x - std::trunc(x));
        case quav_opcode::OP_FLOOR: return unary(s, std::floor(x));
        case quav_opcode::OP_CEIL: return unary(s, std::ceil(x));
        // ROUND gives a whole number in every mode except FIX, where it keeps the FIX digit count.
        // For example, FIX 2 turns 3.14159 into round(314.159)/100 = 3.14.
        case quav_opcode::OP_ROUND: {
            int d = 0;
            if (s.disp_mode == quav_disp_mode::QUAV_FIX) d = s.digits < 0 ? 0 : s.digits > 9 ? 9 : s.digits;
            double p = std::pow(10.0, d);
            return unary(s, std::round(x * p) / p);
        }
        case quav_opcode::OP_SQRT: return x < 0 ? fail(s, kDomain) : unary(s, std::sqrt(x), kDomain);
        case quav_opcode::OP_CBRT: return unary(s, std::cbrt(x));
        case quav_opcode::OP_SQ: return unary(s, x * x);
        case quav_opcode::OP_INV: return x == 0 ? fail(s, kDivZero) : unary(s, 1.0 / x);
        case quav_opcode::OP_EXP: return unary(s, std::exp(x));
        case quav_opcode::OP_EXP10: return unary(s, std::pow(10.0, x));
        case quav_opcode::OP_EXP2: return unary(s, std::exp2(x));
        case quav_opcode::OP_LN: return x <= 0 ? fail(s, kDomain) : unary(s, std::log(x), kDomain);
        case quav_opcode::OP_LOG10: return x <= 0 ? fail(s, kDomain) : unary(s, std::log10(x), kDomain);
        case quav_opcode::OP_LOG2: return x <= 0 ? fail(s, kDomain) : unary(s, std::log2(x), kDomain);
        case quav_opcode::OP_SIN: return op_sin(s);
        case quav_opcode::OP_COS: return op_cos(s);
        case quav_opcode::OP_TAN: return op_tan(s);
        case quav_opcode::OP_ASIN:
        case quav_opcode::OP_ACOS:
            if (!(x >= -1.0 && x <= 1.0)) return fail(s, kDomain);
            return unary(s, from_radians(s, step.op == quav_opcode::OP_ASIN ? std::asin(x) : std::acos(x)), kDomain);
        case quav_opcode::OP_ATAN: return unary(s, from_radians(s, std::atan(x)));
        case quav_opcode::OP_SINH: return unary(s, std::sinh(x));
        case quav_opcode::OP_COSH: return unary(s, std::cosh(x));
        case quav_opcode::OP_TANH: return unary(s, std::tanh(x));
        case quav_opcode::OP_ASINH: return unary(s, std::asinh(x));
        case quav_opcode::OP_ACOSH: return !(x >= 1.0) ? fail(s, kDomain) : unary(s, std::acosh(x), kDomain);
        case quav_opcode::OP_ATANH:
            return !(x > -1.0 && x < 1.0) ? fail(s, kDomain) : unary(s, std::atanh(x), kDomain);
        case quav_opcode::OP_TO_RAD: return unary(s, x * kDegToRad);
        case quav_opcode::OP_TO_DEG: return unary(s, x * kRadToDeg);
        // X gets the radius and Y the angle in the current mode. For example, x = 1, y = 1 in DEG
        // gives 1.41421… and 45.
        case quav_opcode::OP_TO_P: return pair(s, std::hypot(x, y), from_radians(s, std::atan2(y, x)));
        case quav_opcode::OP_TO_R: {
            // X holds r and Y holds θ in the current angle mode. X becomes r·cos θ and Y becomes
            // r·sin θ.
            double th = to_radians(s, y);
            return pair(s, x * std::cos(th), x * std::sin(th));
        }
        case quav_opcode::OP_TO_HMS: return op_to_hms(s);
        case quav_opcode::OP_TO_H: return op_to_h(s);
        // Only X changes, so Y keeps its base. For example, Y = 200 and X = 15 gives X = 30.
        case quav_opcode::OP_PCT: return unary(s, x * y / 100.0);
        // This is the percent change from Y to X. For example, Y = 50 and X = 60 gives 20.
        case quav_opcode::OP_DPCT: return y == 0 ? fail(s, kDivZero) : unary(s, (x - y) * 100.0 / y);
        case quav_opcode::OP_FACT: return op_fact(s);
        case quav_opcode::OP_NCR: return op_counting(s, true);
        case quav_opcode::OP_NPR: return op_counting(s, false);
        case quav_opcode::OP_GCD: return op_gcd_lcm(s, false);
        case quav_opcode::OP_LCM: return op_gcd_lcm(s, true);
        case quav_opcode::OP_PI: return push(s, 3.141592653589793);
        case quav_opcode::OP_E: return push(s, 2.718281828459045);
        case quav_opcode::OP_PHI: return push(s, 1.618033988749895);
        // The generator's state lives in s.rng_state, so each RAND advances the same sequence.
        case quav_opcode::OP_RAND: return push(s, orven_quav_rand_next(&s.rng_state));
        default: return std::nullopt;
    }
}

}  // namespace quav_exec

}  // namespace quav
