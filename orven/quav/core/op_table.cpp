#include "orven/quav/core/op_table.h"

#include <cstring>

namespace quav {

namespace {
constexpr quav_arg_kind N = ARG_NONE, R = ARG_REG, L = ARG_LABEL, D = ARG_DIGIT;
}

const quav_op_info ORVEN_QUAV_OP_TABLE[QUAV_OP_COUNT] = {
    {OP_SIN, "SIN", "SIN", "Sine (DEG/RAD/GRAD)", N, CAT_TRIG, 1},
    {OP_COS, "COS", "COS", "Cosine", N, CAT_TRIG, 1},
    {OP_TAN, "TAN", "TAN", "Tangent", N, CAT_TRIG, 1},
    {OP_ASIN, "ASIN", "ASIN", "Inverse sine", N, CAT_TRIG, 1},
    {OP_ACOS, "ACOS", "ACOS", "Inverse cosine", N, CAT_TRIG, 1},
    {OP_ATAN, "ATAN", "ATAN", "Inverse tangent", N, CAT_TRIG, 1},
    {OP_SINH, "SINH", "SINH", "Hyperbolic sine", N, CAT_TRIG, 1},
    {OP_COSH, "COSH", "COSH", "Hyperbolic cosine", N, CAT_TRIG, 1},
    {OP_TANH, "TANH", "TANH", "Hyperbolic tangent", N, CAT_TRIG, 1},
    {OP_ASINH, "ASINH", "ASINH", "Inverse hyperbolic sine", N, CAT_TRIG, 1},
    {OP_ACOSH, "ACOSH", "ACOSH", "Inverse hyperbolic cos (X >= 1)", N, CAT_TRIG, 1},
    {OP_ATANH, "ATANH", "ATANH", "Inverse hyperbolic tan (|X| < 1)", N, CAT_TRIG, 1},
    {OP_TO_P, "->P", "→P", "Rectangular (Y,X) to polar (r,θ)", N, CAT_TRIG, 1},
    {OP_TO_R, "->R", "→R", "Polar (r,θ) to rectangular (Y,X)", N, CAT_TRIG, 1},
    {OP_TO_RAD, "->RAD", "→RAD", "Degrees to radians", N, CAT_TRIG, 1},
    {OP_TO_DEG, "->DEG", "→DEG", "Radians to degrees", N, CAT_TRIG, 1},
    {OP_TO_HMS, "->HMS", "→HMS", "Decimal hours to H.MMSS", N, CAT_TRIG, 1},
    {OP_TO_H, "->H", "→H", "H.MMSS to decimal hours", N, CAT_TRIG, 1},
    {OP_ADD, "+", "+", "Add (Y + X)", N, CAT_MATH, 1},
    {OP_SUB, "-", "−", "Subtract (Y - X)", N, CAT_MATH, 1},
    {OP_MUL, "*", "×", "Multiply (Y × X)", N, CAT_MATH, 1},
    {OP_DIV, "/", "÷", "Divide (Y ÷ X)", N, CAT_MATH, 1},
    {OP_CHS, "CHS", "+/−", "Change sign", N, CAT_MATH, 1},
    {OP_SQRT, "SQRT", "√x", "Square root", N, CAT_MATH, 1},
    {OP_CBRT, "CBRT", "∛x", "Cube root", N, CAT_MATH, 1},
    {OP_SQ, "SQ", "x²", "Square", N, CAT_MATH, 1},
    {OP_INV, "INV", "1/x", "Reciprocal", N, CAT_MATH, 1},
    {OP_POW, "POW", "yˣ", "Power (Y^X)", N, CAT_MATH, 1},
    {OP_XROOT, "XROOT", "x√y", "X-th root of Y", N, CAT_MATH, 1},
    {OP_EXP, "EXP", "eˣ", "Natural exponential", N, CAT_MATH, 1},
    {OP_LN, "LN", "LN", "Natural logarithm", N, CAT_MATH, 1},
    {OP_EXP10, "EXP10", "10ˣ", "Base-10 exponential", N, CAT_MATH, 1},
    {OP_LOG10, "LOG10", "LOG", "Base-10 logarithm", N, CAT_MATH, 1},
    {OP_EXP2, "EXP2", "2ˣ", "Base-2 exponential", N, CAT_MATH, 1},
    {OP_LOG2, "LOG2", "LOG2", "Base-2 logarithm", N, CAT_MATH, 1},
    {OP_PCT, "%", "%", "X% of Y (keeps Y)", N, CAT_MATH, 1},
    {OP_DPCT, "D%", "Δ%", "Percent change from Y to X", N, CAT_MATH, 1},
    {OP_FACT, "FACT", "x!", "Factorial / Gamma(X + 1)", N, CAT_MATH, 1},
    {OP_NCR, "NCR", "nCr", "Combinations (Y choose X)", N, CAT_MATH, 1},
    {OP_NPR, "NPR", "nPr", "Permutations (Y permute X)", N, CAT_MATH, 1},
    {OP_GCD, "GCD", "GCD", "Greatest common divisor", N, CAT_MATH, 1},
    {OP_LCM, "LCM", "LCM", "Least common multiple", N, CAT_MATH, 1},
    {OP_ABS, "ABS", "|x|", "Absolute value", N, CAT_MATH, 1},
    {OP_INT, "INT", "INT", "Integer part (truncate)", N, CAT_MATH, 1},
    {OP_FRAC, "FRAC", "FRAC", "Fractional part", N, CAT_MATH, 1},
    {OP_FLOOR, "FLOOR", "FLR", "Floor (largest integer <= X)", N, CAT_MATH, 1},
    {OP_CEIL, "CEIL", "CEIL", "Ceiling (smallest integer >= X)", N, CAT_MATH, 1},
    {OP_ROUND, "ROUND", "RND", "Round to integer or FIX digits", N, CAT_MATH, 1},
    {OP_MOD, "MOD", "MOD", "Y modulo X (floored division)", N, CAT_MATH, 1},
    {OP_PI, "PI", "π", "Push Pi (3.14159...)", N, CAT_MATH, 1},
    {OP_E, "E", "e", "Push Euler's e (2.71828...)", N, CAT_MATH, 1},
    {OP_PHI, "PHI", "φ", "Push golden ratio (1.61803...)", N, CAT_MATH, 1},
    {OP_RAND, "RAND", "RAND", "Random number in [0, 1)", N, CAT_MATH, 1},
    {OP_SIG_ADD, "SIG+", "Σ+", "Accumulate (X, Y) sample", N, CAT_STAT, 1},
    {OP_SIG_SUB, "SIG-", "Σ−", "Remove (X, Y) sample", N, CAT_STAT, 1},
    {OP_MEAN, "MEAN", "x̄,ȳ", "Sample means (X=x̄, Y=ȳ)", N, CAT_STAT, 1},
    {OP_SDEV, "SDEV", "sx,sy", "Sample std dev (n - 1)", N, CAT_STAT, 1},
    {OP_PSDEV, "PSDEV", "σx,σy", "Population std dev (n)", N, CAT_STAT, 1},
    {OP_LR, "LR", "L.R.", "Linear regression (X=b, Y=m)", N, CAT_STAT, 1},
    {OP_CORR, "CORR", "r", "Correlation coefficient r", N, CAT_STAT, 1},
    {OP_YHAT, "YHAT", "ŷ", "Predict y for X from L.R.", N, CAT_STAT, 1},
    {OP_N, "N", "n", "Push sample count n", N, CAT_STAT, 1},
    {OP_CLSIG, "CLSIG", "CLΣ", "Clear statistics accumulators", N, CAT_STAT, 1},
    {OP_ENTER, "ENTER", "ENTR", "Lift stack and duplicate X", N, CAT_STK, 1},
    {OP_SWAP, "SWAP", "x↔y", "Swap X and Y", N, CAT_STK, 1},
    {OP_RDN, "RDN", "R↓", "Roll stack down", N, CAT_STK, 1},
    {OP_RUP, "RUP", "R↑", "Roll stack up", N, CAT_STK, 1},
    {OP_LASTX, "LASTX", "LSTx", "Push previous X (LASTx)", N, CAT_STK, 1},
    {OP_CLX, "CLX", "CLx", "Clear X register", N, CAT_STK, 1},
    {OP_CLST, "CLST", "CLST", "Clear entire stack", N, CAT_STK, 1},
    {OP_STO, "STO", "STO", "Store X into R00..R19", R, CAT_STK, 1},
    {OP_RCL, "RCL", "RCL", "Recall R00..R19 to X", R, CAT_STK, 1},
    {OP_STO_ADD, "STO+", "STO+", "Add X into register", R, CAT_STK, 1},
    {OP_STO_SUB, "STO-", "STO−", "Subtract X from register", R, CAT_STK, 1},
    {OP_STO_MUL, "STO*", "STO×", "Multiply register by X", R, CAT_STK, 1},
    {OP_STO_DIV, "STO/", "STO÷", "Divide register by X", R, CAT_STK, 1},
    {OP_RCL_ADD, "RCL+", "RCL+", "X = X + register", R, CAT_STK, 1},
    {OP_RCL_SUB, "RCL-", "RCL−", "X = X - register", R, CAT_STK, 1},
    {OP_RCL_MUL, "RCL*", "RCL×", "X = X × register", R, CAT_STK, 1},
    {OP_RCL_DIV, "RCL/", "RCL÷", "X = X ÷ register", R, CAT_STK, 1},
    {OP_CLREG, "CLREG", "CLRG", "Zero all R00..R19", N, CAT_STK, 1},
    {OP_LBL, "LBL", "LBL", "Define program label 0..9", L, CAT_FLOW, 1},
    {OP_GTO, "GTO", "GTO", "Jump to label 0..9", L, CAT_FLOW, 1},
    {OP_GSB, "GSB", "GSB", "Call subroutine label 0..9", L, CAT_FLOW, 1},
    {OP_RTN, "RTN", "RTN", "Return from sub or halt", N, CAT_FLOW, 1},
    {OP_ISG, "ISG", "ISG", "Increment & skip if counter > limit", R, CAT_FLOW, 1},
    {OP_DSE, "DSE", "DSE", "Decrement & skip if counter <= limit", R, CAT_FLOW, 1},
    {OP_X_EQ_0, "X=0?", "x=0?", "Execute next step if X == 0", N, CAT_FLOW, 1},
    {OP_X_NE_0, "X!=0?", "x≠0?", "Execute next step if X != 0", N, CAT_FLOW, 1},
    {OP_X_LT_0, "X<0?", "x<0?", "Execute next step if X < 0", N, CAT_FLOW, 1},
    {OP_X_GT_0, "X>0?", "x>0?", "Execute next step if X > 0", N, CAT_FLOW, 1},
    {OP_X_LE_0, "X<=0?", "x≤0?", "Execute next step if X <= 0", N, CAT_FLOW, 1},
    {OP_X_GE_0, "X>=0?", "x≥0?", "Execute next step if X >= 0", N, CAT_FLOW, 1},
    {OP_X_EQ_Y, "X=Y?", "x=y?", "Execute next step if X == Y", N, CAT_FLOW, 1},
    {OP_X_NE_Y, "X!=Y?", "x≠y?", "Execute next step if X != Y", N, CAT_FLOW, 1},
    {OP_X_LT_Y, "X<Y?", "x<y?", "Execute next step if X < Y", N, CAT_FLOW, 1},
    {OP_X_GT_Y, "X>Y?", "x>y?", "Execute next step if X > Y", N, CAT_FLOW, 1},
    {OP_X_LE_Y, "X<=Y?", "x≤y?", "Execute next step if X <= Y", N, CAT_FLOW, 1},
    {OP_X_GE_Y, "X>=Y?", "x≥y?", "Execute next step if X >= Y", N, CAT_FLOW, 1},
    {OP_PAUSE, "PAUSE", "PSE", "Pause 0.7s showing X", N, CAT_FLOW, 1},
    {OP_STOP, "STOP", "STOP", "Halt program execution", N, CAT_FLOW, 1},
    {OP_DEG, "DEG", "DEG", "Degrees angle mode (360)", N, CAT_MODE, 1},
    {OP_RAD, "RAD", "RAD", "Radians angle mode (2π)", N, CAT_MODE, 1},
    {OP_GRAD, "GRAD", "GRD", "Gradians angle mode (400)", N, CAT_MODE, 1},
    {OP_NORM, "NORM", "NORM", "Normal adaptive display", N, CAT_MODE, 1},
    {OP_FIX, "FIX", "FIX", "Fixed decimal places 0..9", D, CAT_MODE, 1},
    {OP_SCI, "SCI", "SCI", "Scientific notation 0..9", D, CAT_MODE, 1},
    {OP_ENG, "ENG", "ENG", "Engineering (10^3k) 0..9", D, CAT_MODE, 1},
    {OP_NOP, "NOP", "NOP", "No operation", N, CAT_FLOW, 0},
    {OP_NUM, "NUM", "NUM", "Literal number", N, CAT_STK, 0},
};

const quav_op_info* orven_quav_op_by_code(quav_opcode op) {
    for (const quav_op_info& row : ORVEN_QUAV_OP_TABLE)
        if (row.op == op) return &row;
    return nullptr;
}

const quav_op_info* orven_quav_op_by_name(const char* name) {
    if (!name) return nullptr;
    for (const quav_op_info& row : ORVEN_QUAV_OP_TABLE)
        if (std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

}  // namespace quav
