// The 5 x 7 keypad: plain, f and g slot of every key, row-major.
#include "orven/quav/app/app.h"
#include "orven/quav/core/op_table.h"

namespace quav {

namespace {

// An operator slot carries its opcode and a zero numeric field.
constexpr quav_key_slot op(quav_opcode code, const char* label) {
    return {quav_key_kind::KEY_OP, code, 0, label};
}
// A digit slot carries its digit in the numeric field with OP_NOP, so it is told apart by kind,
// not by opcode.
constexpr quav_key_slot digit(int d, const char* label) {
    return {quav_key_kind::KEY_DIGIT, quav_opcode::OP_NOP, static_cast<uint64_t>(d), label};
}
// Special slots (f, g, EEX, backspace, point, R/S, SST, the browser) act by kind alone, with
// OP_NOP and zero.
constexpr quav_key_slot special(quav_key_kind kind, const char* label) { return {kind, quav_opcode::OP_NOP, 0, label}; }
// An empty slot with an empty label fills the f and g faces of the f and g keys themselves.
constexpr quav_key_slot none() { return {quav_key_kind::KEY_NONE, quav_opcode::OP_NOP, 0, ""}; }

}  // namespace

// The table is indexed [key][slot]: slot 0 is the plain face, 1 the f face and 2 the g face. The
// key index is row × 5 + column, so digit 7 in row 3, column 0 is key 15. CLx appears twice, as
// the g face of backspace (key 19) and as the plain face of key 24. The ENTER key's shifted faces
// are the special kinds R/S and SST, not opcodes.
const quav_key_slot KEYPAD[QUAV_KEYS][3] = {
    // row 0
    {special(quav_key_kind::KEY_F, "f"), none(), none()},
    {special(quav_key_kind::KEY_G, "g"), none(), none()},
    {op(quav_opcode::OP_STO, "STO"), op(quav_opcode::OP_STO_ADD, "STO+"), op(quav_opcode::OP_STO_SUB, "STO−")},
    {op(quav_opcode::OP_RCL, "RCL"), op(quav_opcode::OP_STO_MUL, "STO×"), op(quav_opcode::OP_STO_DIV, "STO÷")},
    {special(quav_key_kind::KEY_BROWSER, "Funcs"), op(quav_opcode::OP_LBL, "LBL"), op(quav_opcode::OP_GTO, "GTO")},
    // row 1
    {op(quav_opcode::OP_SIN, "SIN"), op(quav_opcode::OP_ASIN, "ASIN"), op(quav_opcode::OP_SINH, "SINH")},
    {op(quav_opcode::OP_COS, "COS"), op(quav_opcode::OP_ACOS, "ACOS"), op(quav_opcode::OP_COSH, "COSH")},
    {op(quav_opcode::OP_TAN, "TAN"), op(quav_opcode::OP_ATAN, "ATAN"), op(quav_opcode::OP_TANH, "TANH")},
    {op(quav_opcode::OP_SQRT, "√x"), op(quav_opcode::OP_SQ, "x²"), op(quav_opcode::OP_XROOT, "x√y")},
    {op(quav_opcode::OP_POW, "yˣ"), op(quav_opcode::OP_EXP, "eˣ"), op(quav_opcode::OP_EXP10, "10ˣ")},
    // row 2
    {op(quav_opcode::OP_INV, "1/x"), op(quav_opcode::OP_FACT, "x!"), op(quav_opcode::OP_PCT, "%")},
    {op(quav_opcode::OP_LN, "LN"), op(quav_opcode::OP_LOG10, "LOG"), op(quav_opcode::OP_LOG2, "LOG₂")},
    {op(quav_opcode::OP_SWAP, "x↔y"), op(quav_opcode::OP_RUP, "R↑"), op(quav_opcode::OP_LASTX, "LSTx")},
    {op(quav_opcode::OP_RDN, "R↓"), op(quav_opcode::OP_CLST, "CLST"), op(quav_opcode::OP_PI, "π")},
    {op(quav_opcode::OP_SIG_ADD, "Σ+"), op(quav_opcode::OP_SIG_SUB, "Σ−"), op(quav_opcode::OP_MEAN, "x̄,ȳ")},
    // row 3
    {digit(7, "7"), op(quav_opcode::OP_TO_P, "→P"), op(quav_opcode::OP_TO_HMS, "→HMS")},
    {digit(8, "8"), op(quav_opcode::OP_TO_R, "→R"), op(quav_opcode::OP_TO_H, "→H")},
    {digit(9, "9"), op(quav_opcode::OP_TO_RAD, "→RAD"), op(quav_opcode::OP_TO_DEG, "→DEG")},
    {op(quav_opcode::OP_DIV, "÷"), op(quav_opcode::OP_MOD, "MOD"), op(quav_opcode::OP_GCD, "GCD")},
    {special(quav_key_kind::KEY_BACKSPACE, "⌫"), op(quav_opcode::OP_CLX, "CLx"), op(quav_opcode::OP_CLSIG, "CLΣ")},
    // row 4
    {digit(4, "4"), op(quav_opcode::OP_NPR, "nPr"), op(quav_opcode::OP_INT, "INT")},
    {digit(5, "5"), op(quav_opcode::OP_NCR, "nCr"), op(quav_opcode::OP_FRAC, "FRAC")},
    {digit(6, "6"), op(quav_opcode::OP_ABS, "|x|"), op(quav_opcode::OP_ROUND, "RND")},
    {op(quav_opcode::OP_MUL, "×"), op(quav_opcode::OP_DPCT, "Δ%"), op(quav_opcode::OP_LCM, "LCM")},
    {op(quav_opcode::OP_CLX, "CLx"), op(quav_opcode::OP_CLREG, "CLRG"), op(quav_opcode::OP_E, "e")},
    // row 5
    {digit(1, "1"), op(quav_opcode::OP_FLOOR, "FLR"), op(quav_opcode::OP_CEIL, "CEIL")},
    {digit(2, "2"), op(quav_opcode::OP_CBRT, "∛x"), op(quav_opcode::OP_RAND, "RAND")},
    {digit(3, "3"), op(quav_opcode::OP_PHI, "φ"), op(quav_opcode::OP_EXP2, "2ˣ")},
    {op(quav_opcode::OP_SUB, "−"), op(quav_opcode::OP_GSB, "GSB"), op(quav_opcode::OP_RTN, "RTN")},
    {special(quav_key_kind::KEY_EEX, "EEX"), op(quav_opcode::OP_ISG, "ISG"), op(quav_opcode::OP_DSE, "DSE")},
    // row 6
    {digit(0, "0"), op(quav_opcode::OP_X_EQ_0, "x=0?"), op(quav_opcode::OP_X_EQ_Y, "x=y?")},
    {special(quav_key_kind::KEY_POINT, "."), op(quav_opcode::OP_X_LT_0, "x<0?"), op(quav_opcode::OP_X_LT_Y, "x<y?")},
    {op(quav_opcode::OP_CHS, "+/−"), op(quav_opcode::OP_X_GT_0, "x>0?"), op(quav_opcode::OP_X_GT_Y, "x>y?")},
    {op(quav_opcode::OP_ADD, "+"), op(quav_opcode::OP_STOP, "STOP"), op(quav_opcode::OP_PAUSE, "PSE")},
    {op(quav_opcode::OP_ENTER, "ENTER"), special(quav_key_kind::KEY_RUN, "R/S"),
     special(quav_key_kind::KEY_SST, "SST")},
};

}  // namespace quav
