// The 5 x 7 keypad: plain, f and g slot of every key, row-major.
#include "orven/quav/app/app.h"
#include "orven/quav/core/op_table.h"

namespace quav {

namespace {

constexpr quav_key_slot op(quav_opcode code, const char* label) {
    return {KEY_OP, code, 0, label};
}
constexpr quav_key_slot digit(int d, const char* label) {
    return {KEY_DIGIT, OP_NOP, static_cast<uint64_t>(d), label};
}
constexpr quav_key_slot special(quav_key_kind kind, const char* label) { return {kind, OP_NOP, 0, label}; }
constexpr quav_key_slot none() { return {KEY_NONE, OP_NOP, 0, ""}; }

}  // namespace

const quav_key_slot KEYPAD[QUAV_KEYS][3] = {
    // row 0
    {special(KEY_F, "f"), none(), none()},
    {special(KEY_G, "g"), none(), none()},
    {op(OP_STO, "STO"), op(OP_STO_ADD, "STO+"), op(OP_STO_SUB, "STO−")},
    {op(OP_RCL, "RCL"), op(OP_STO_MUL, "STO×"), op(OP_STO_DIV, "STO÷")},
    {special(KEY_BROWSER, "Funcs"), op(OP_LBL, "LBL"), op(OP_GTO, "GTO")},
    // row 1
    {op(OP_SIN, "SIN"), op(OP_ASIN, "ASIN"), op(OP_SINH, "SINH")},
    {op(OP_COS, "COS"), op(OP_ACOS, "ACOS"), op(OP_COSH, "COSH")},
    {op(OP_TAN, "TAN"), op(OP_ATAN, "ATAN"), op(OP_TANH, "TANH")},
    {op(OP_SQRT, "√x"), op(OP_SQ, "x²"), op(OP_XROOT, "x√y")},
    {op(OP_POW, "yˣ"), op(OP_EXP, "eˣ"), op(OP_EXP10, "10ˣ")},
    // row 2
    {op(OP_INV, "1/x"), op(OP_FACT, "x!"), op(OP_PCT, "%")},
    {op(OP_LN, "LN"), op(OP_LOG10, "LOG"), op(OP_LOG2, "LOG₂")},
    {op(OP_SWAP, "x↔y"), op(OP_RUP, "R↑"), op(OP_LASTX, "LSTx")},
    {op(OP_RDN, "R↓"), op(OP_CLST, "CLST"), op(OP_PI, "π")},
    {op(OP_SIG_ADD, "Σ+"), op(OP_SIG_SUB, "Σ−"), op(OP_MEAN, "x̄,ȳ")},
    // row 3
    {digit(7, "7"), op(OP_TO_P, "→P"), op(OP_TO_HMS, "→HMS")},
    {digit(8, "8"), op(OP_TO_R, "→R"), op(OP_TO_H, "→H")},
    {digit(9, "9"), op(OP_TO_RAD, "→RAD"), op(OP_TO_DEG, "→DEG")},
    {op(OP_DIV, "÷"), op(OP_MOD, "MOD"), op(OP_GCD, "GCD")},
    {special(KEY_BACKSPACE, "⌫"), op(OP_CLX, "CLx"), op(OP_CLSIG, "CLΣ")},
    // row 4
    {digit(4, "4"), op(OP_NPR, "nPr"), op(OP_INT, "INT")},
    {digit(5, "5"), op(OP_NCR, "nCr"), op(OP_FRAC, "FRAC")},
    {digit(6, "6"), op(OP_ABS, "|x|"), op(OP_ROUND, "RND")},
    {op(OP_MUL, "×"), op(OP_DPCT, "Δ%"), op(OP_LCM, "LCM")},
    {op(OP_CLX, "CLx"), op(OP_CLREG, "CLRG"), op(OP_E, "e")},
    // row 5
    {digit(1, "1"), op(OP_FLOOR, "FLR"), op(OP_CEIL, "CEIL")},
    {digit(2, "2"), op(OP_CBRT, "∛x"), op(OP_RAND, "RAND")},
    {digit(3, "3"), op(OP_PHI, "φ"), op(OP_EXP2, "2ˣ")},
    {op(OP_SUB, "−"), op(OP_GSB, "GSB"), op(OP_RTN, "RTN")},
    {special(KEY_EEX, "EEX"), op(OP_ISG, "ISG"), op(OP_DSE, "DSE")},
    // row 6
    {digit(0, "0"), op(OP_X_EQ_0, "x=0?"), op(OP_X_EQ_Y, "x=y?")},
    {special(KEY_POINT, "."), op(OP_X_LT_0, "x<0?"), op(OP_X_LT_Y, "x<y?")},
    {op(OP_CHS, "+/−"), op(OP_X_GT_0, "x>0?"), op(OP_X_GT_Y, "x>y?")},
    {op(OP_ADD, "+"), op(OP_STOP, "STOP"), op(OP_PAUSE, "PSE")},
    {op(OP_ENTER, "ENTER"), special(KEY_RUN, "R/S"), special(KEY_SST, "SST")},
};

}  // namespace quav
