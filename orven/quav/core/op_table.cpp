/*
 * Holds one constant row of descriptive data per opcode and two lookups that scan it linearly, one
 * by opcode and one by name. Each row gives, in order: the opcode, a plain ASCII mnemonic, a
 * display label, a one-line description, the kind of argument the step takes, a category and a
 * final integer. The display label may use symbols such as "→P", "x²" or "Σ+", while the mnemonic
 * keeps to ASCII such as "->P", "SQ" or "SIG+". The final integer is 1 on every row except NOP and
 * NUM, which carry 0.
 */
#include "orven/quav/core/op_table.h"

#include <cstring>

namespace quav {

namespace {
// One-letter aliases for the argument kinds keep each row on one line. R marks steps that take a
// register index (the STO and RCL families, ISG and DSE), L marks steps that take a label (LBL,
// GTO, GSB), D marks steps that take a digit count (FIX, SCI, ENG), and N marks every other step.
// The executor does its own checks on these arguments: it rejects register indexes at or beyond
// QUAV_REGS, resolves labels through a scan for a matching LBL step, and clamps digit counts to
// 0..9.
constexpr quav_arg_kind N = quav_arg_kind::ARG_NONE, R = quav_arg_kind::ARG_REG, L = quav_arg_kind::ARG_LABEL,
                        D = quav_arg_kind::ARG_DIGIT;
}

// The array is sized by QUAV_OP_COUNT and its rows are grouped by category. The category column
// itself carries the category, so the row order only matters as search order: both lookups return
// the first matching row. If a new opcode is added, its row must go here, or the lookups will not
// find it.
const quav_op_info ORVEN_QUAV_OP_TABLE[QUAV_OP_COUNT] = {
    {quav_opcode::OP_SIN, "SIN", "SIN", "Sine (DEG/RAD/GRAD)", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_COS, "COS", "COS", "Cosine", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_TAN, "TAN", "TAN", "Tangent", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_ASIN, "ASIN", "ASIN", "Inverse sine", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_ACOS, "ACOS", "ACOS", "Inverse cosine", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_ATAN, "ATAN", "ATAN", "Inverse tangent", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_SINH, "SINH", "SINH", "Hyperbolic sine", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_COSH, "COSH", "COSH", "Hyperbolic cosine", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_TANH, "TANH", "TANH", "Hyperbolic tangent", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_ASINH, "ASINH", "ASINH", "Inverse hyperbolic sine", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_ACOSH, "ACOSH", "ACOSH", "Inverse hyperbolic cos (X >= 1)", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_ATANH, "ATANH", "ATANH", "Inverse hyperbolic tan (|X| < 1)", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_TO_P, "->P", "→P", "Rectangular (Y,X) to polar (r,θ)", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_TO_R, "->R", "→R", "Polar (r,θ) to rectangular (Y,X)", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_TO_RAD, "->RAD", "→RAD", "Degrees to radians", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_TO_DEG, "->DEG", "→DEG", "Radians to degrees", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_TO_HMS, "->HMS", "→HMS", "Decimal hours to H.MMSS", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_TO_H, "->H", "→H", "H.MMSS to decimal hours", N, quav_op_category::CAT_TRIG, 1},
    {quav_opcode::OP_ADD, "+", "+", "Add (Y + X)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_SUB, "-", "−", "Subtract (Y - X)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_MUL, "*", "×", "Multiply (Y × X)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_DIV, "/", "÷", "Divide (Y ÷ X)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_CHS, "CHS", "+/−", "Change sign", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_SQRT, "SQRT", "√x", "Square root", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_CBRT, "CBRT", "∛x", "Cube root", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_SQ, "SQ", "x²", "Square", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_INV, "INV", "1/x", "Reciprocal", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_POW, "POW", "yˣ", "Power (Y^X)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_XROOT, "XROOT", "x√y", "X-th root of Y", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_EXP, "EXP", "eˣ", "Natural exponential", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_LN, "LN", "LN", "Natural logarithm", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_EXP10, "EXP10", "10ˣ", "Base-10 exponential", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_LOG10, "LOG10", "LOG", "Base-10 logarithm", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_EXP2, "EXP2", "2ˣ", "Base-2 exponential", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_LOG2, "LOG2", "LOG2", "Base-2 logarithm", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_PCT, "%", "%", "X% of Y (keeps Y)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_DPCT, "D%", "Δ%", "Percent change from Y to X", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_FACT, "FACT", "x!", "Factorial / Gamma(X + 1)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_NCR, "NCR", "nCr", "Combinations (Y choose X)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_NPR, "NPR", "nPr", "Permutations (Y permute X)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_GCD, "GCD", "GCD", "Greatest common divisor", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_LCM, "LCM", "LCM", "Least common multiple", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_ABS, "ABS", "|x|", "Absolute value", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_INT, "INT", "INT", "Integer part (truncate)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_FRAC, "FRAC", "FRAC", "Fractional part", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_FLOOR, "FLOOR", "FLR", "Floor (largest integer <= X)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_CEIL, "CEIL", "CEIL", "Ceiling (smallest integer >= X)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_ROUND, "ROUND", "RND", "Round to integer or FIX digits", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_MOD, "MOD", "MOD", "Y modulo X (floored division)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_PI, "PI", "π", "Push Pi (3.14159...)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_E, "E", "e", "Push Euler's e (2.71828...)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_PHI, "PHI", "φ", "Push golden ratio (1.61803...)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_RAND, "RAND", "RAND", "Random number in [0, 1)", N, quav_op_category::CAT_MATH, 1},
    {quav_opcode::OP_SIG_ADD, "SIG+", "Σ+", "Accumulate (X, Y) sample", N, quav_op_category::CAT_STAT, 1},
    {quav_opcode::OP_SIG_SUB, "SIG-", "Σ−", "Remove (X, Y) sample", N, quav_op_category::CAT_STAT, 1},
    {quav_opcode::OP_MEAN, "MEAN", "x̄,ȳ", "Sample means (X=x̄, Y=ȳ)", N, quav_op_category::CAT_STAT, 1},
    {quav_opcode::OP_SDEV, "SDEV", "sx,sy", "Sample std dev (n - 1)", N, quav_op_category::CAT_STAT, 1},
    {quav_opcode::OP_PSDEV, "PSDEV", "σx,σy", "Population std dev (n)", N, quav_op_category::CAT_STAT, 1},
    {quav_opcode::OP_LR, "LR", "L.R.", "Linear regression (X=b, Y=m)", N, quav_op_category::CAT_STAT, 1},
    {quav_opcode::OP_CORR, "CORR", "r", "Correlation coefficient r", N, quav_op_category::CAT_STAT, 1},
    {quav_opcode::OP_YHAT, "YHAT", "ŷ", "Predict y for X from L.R.", N, quav_op_category::CAT_STAT, 1},
    {quav_opcode::OP_N, "N", "n", "Push sample count n", N, quav_op_category::CAT_STAT, 1},
    {quav_opcode::OP_CLSIG, "CLSIG", "CLΣ", "Clear statistics accumulators", N, quav_op_category::CAT_STAT, 1},
    {quav_opcode::OP_ENTER, "ENTER", "ENTR", "Lift stack and duplicate X", N, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_SWAP, "SWAP", "x↔y", "Swap X and Y", N, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_RDN, "RDN", "R↓", "Roll stack down", N, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_RUP, "RUP", "R↑", "Roll stack up", N, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_LASTX, "LASTX", "LSTx", "Push previous X (LASTx)", N, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_CLX, "CLX", "CLx", "Clear X register", N, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_CLST, "CLST", "CLST", "Clear entire stack", N, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_STO, "STO", "STO", "Store X into R00..R19", R, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_RCL, "RCL", "RCL", "Recall R00..R19 to X", R, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_STO_ADD, "STO+", "STO+", "Add X into register", R, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_STO_SUB, "STO-", "STO−", "Subtract X from register", R, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_STO_MUL, "STO*", "STO×", "Multiply register by X", R, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_STO_DIV, "STO/", "STO÷", "Divide register by X", R, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_RCL_ADD, "RCL+", "RCL+", "X = X + register", R, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_RCL_SUB, "RCL-", "RCL−", "X = X - register", R, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_RCL_MUL, "RCL*", "RCL×", "X = X × register", R, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_RCL_DIV, "RCL/", "RCL÷", "X = X ÷ register", R, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_CLREG, "CLREG", "CLRG", "Zero all R00..R19", N, quav_op_category::CAT_STK, 1},
    {quav_opcode::OP_LBL, "LBL", "LBL", "Define program label 0..9", L, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_GTO, "GTO", "GTO", "Jump to label 0..9", L, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_GSB, "GSB", "GSB", "Call subroutine label 0..9", L, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_RTN, "RTN", "RTN", "Return from sub or halt", N, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_ISG, "ISG", "ISG", "Increment & skip if counter > limit", R, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_DSE, "DSE", "DSE", "Decrement & skip if counter <= limit", R, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_X_EQ_0, "X=0?", "x=0?", "Execute next step if X == 0", N, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_X_NE_0, "X!=0?", "x≠0?", "Execute next step if X != 0", N, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_X_LT_0, "X<0?", "x<0?", "Execute next step if X < 0", N, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_X_GT_0, "X>0?", "x>0?", "Execute next step if X > 0", N, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_X_LE_0, "X<=0?", "x≤0?", "Execute next step if X <= 0", N, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_X_GE_0, "X>=0?", "x≥0?", "Execute next step if X >= 0", N, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_X_EQ_Y, "X=Y?", "x=y?", "Execute next step if X == Y", N, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_X_NE_Y, "X!=Y?", "x≠y?", "Execute next step if X != Y", N, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_X_LT_Y, "X<Y?", "x<y?", "Execute next step if X < Y", N, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_X_GT_Y, "X>Y?", "x>y?", "Execute next step if X > Y", N, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_X_LE_Y, "X<=Y?", "x≤y?", "Execute next step if X <= Y", N, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_X_GE_Y, "X>=Y?", "x≥y?", "Execute next step if X >= Y", N, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_PAUSE, "PAUSE", "PSE", "Pause 0.7s showing X", N, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_STOP, "STOP", "STOP", "Halt program execution", N, quav_op_category::CAT_FLOW, 1},
    {quav_opcode::OP_DEG, "DEG", "DEG", "Degrees angle mode (360)", N, quav_op_category::CAT_MODE, 1},
    {quav_opcode::OP_RAD, "RAD", "RAD", "Radians angle mode (2π)", N, quav_op_category::CAT_MODE, 1},
    {quav_opcode::OP_GRAD, "GRAD", "GRD", "Gradians angle mode (400)", N, quav_op_category::CAT_MODE, 1},
    {quav_opcode::OP_NORM, "NORM", "NORM", "Normal adaptive display", N, quav_op_category::CAT_MODE, 1},
    {quav_opcode::OP_FIX, "FIX", "FIX", "Fixed decimal places 0..9", D, quav_op_category::CAT_MODE, 1},
    {quav_opcode::OP_SCI, "SCI", "SCI", "Scientific notation 0..9", D, quav_op_category::CAT_MODE, 1},
    {quav_opcode::OP_ENG, "ENG", "ENG", "Engineering (10^3k) 0..9", D, quav_op_category::CAT_MODE, 1},
    {quav_opcode::OP_NOP, "NOP", "NOP", "No operation", N, quav_op_category::CAT_FLOW, 0},
    {quav_opcode::OP_NUM, "NUM", "NUM", "Literal number", N, quav_op_category::CAT_STK, 0},
};

// Returns a pointer into the static table, which stays valid for the whole program; no copy is
// made.
const quav_op_info* orven_quav_op_by_code(quav_opcode op) {
    // This is a linear scan, so lookups take time proportional to the table size. If two rows
    // share an opcode, the earlier row wins.
    for (const quav_op_info& row : ORVEN_QUAV_OP_TABLE)
        if (row.op == op) return &row;
    // An opcode with no row gives nullptr, so callers must check the result before they use it.
    return nullptr;
}

// The name match is exact and case-sensitive, and it compares only the ASCII mnemonic column. For
// example, "->P" finds the polar conversion but "→P" or "->p" does not. The display labels are
// never searched.
const quav_op_info* orven_quav_op_by_name(const char* name) {
    // A null name is rejected here, before it can reach strcmp.
    if (!name) return nullptr;
    // If two rows shared a mnemonic, the first row in table order would be returned.
    for (const quav_op_info& row : ORVEN_QUAV_OP_TABLE)
        if (std::strcmp(row.name, name) == 0) return &row;
    // An unknown name gives nullptr, just as an unknown opcode does.
    return nullptr;
}

}  // namespace quav
