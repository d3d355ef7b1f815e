// The operation vocabulary: every key, prompt, browser row, program file and
// state file names operations through this table.
#ifndef ORVEN_QUAV_CORE_OP_TABLE_H
#define ORVEN_QUAV_CORE_OP_TABLE_H

#include <cstdint>

namespace quav {

enum class quav_opcode : int {
    OP_NOP = 0, OP_NUM = 1,
    OP_ADD = 2, OP_SUB = 3, OP_MUL = 4, OP_DIV = 5, OP_CHS = 6,
    OP_ABS = 7, OP_INT = 8, OP_FRAC = 9, OP_FLOOR = 10, OP_CEIL = 11, OP_ROUND = 12, OP_MOD = 13,
    OP_SQRT = 14, OP_CBRT = 15, OP_SQ = 16, OP_INV = 17, OP_POW = 18, OP_XROOT = 19,
    OP_EXP = 20, OP_LN = 21, OP_EXP10 = 22, OP_LOG10 = 23, OP_EXP2 = 24, OP_LOG2 = 25,
    OP_SIN = 26, OP_COS = 27, OP_TAN = 28, OP_ASIN = 29, OP_ACOS = 30, OP_ATAN = 31,
    OP_SINH = 32, OP_COSH = 33, OP_TANH = 34, OP_ASINH = 35, OP_ACOSH = 36, OP_ATANH = 37,
    OP_TO_RAD = 38, OP_TO_DEG = 39, OP_TO_P = 40, OP_TO_R = 41, OP_TO_HMS = 42, OP_TO_H = 43,
    OP_PCT = 44, OP_DPCT = 45, OP_FACT = 46, OP_NCR = 47, OP_NPR = 48, OP_GCD = 49, OP_LCM = 50,
    OP_PI = 51, OP_E = 52, OP_PHI = 53, OP_RAND = 54,
    OP_ENTER = 55, OP_SWAP = 56, OP_RDN = 57, OP_RUP = 58, OP_CLX = 59, OP_LASTX = 60, OP_CLST = 61,
    OP_STO = 62, OP_RCL = 63, OP_STO_ADD = 64, OP_STO_SUB = 65, OP_STO_MUL = 66, OP_STO_DIV = 67,
    OP_RCL_ADD = 68, OP_RCL_SUB = 69, OP_RCL_MUL = 70, OP_RCL_DIV = 71, OP_CLREG = 72,
    OP_SIG_ADD = 73, OP_SIG_SUB = 74, OP_CLSIG = 75, OP_N = 76, OP_MEAN = 77, OP_SDEV = 78,
    OP_PSDEV = 79, OP_LR = 80, OP_CORR = 81, OP_YHAT = 82,
    OP_DEG = 83, OP_RAD = 84, OP_GRAD = 85, OP_NORM = 86, OP_FIX = 87, OP_SCI = 88, OP_ENG = 89,
    OP_LBL = 90, OP_GTO = 91, OP_GSB = 92, OP_RTN = 93, OP_ISG = 94, OP_DSE = 95,
    OP_X_EQ_0 = 96, OP_X_NE_0 = 97, OP_X_LT_0 = 98, OP_X_GT_0 = 99, OP_X_LE_0 = 100, OP_X_GE_0 = 101,
    OP_X_EQ_Y = 102, OP_X_NE_Y = 103, OP_X_LT_Y = 104, OP_X_GT_Y = 105, OP_X_LE_Y = 106,
    OP_X_GE_Y = 107,
    OP_PAUSE = 108, OP_STOP = 109,
    OP_LAST = OP_STOP
};

enum class quav_arg_kind : uint32_t { ARG_NONE = 0, ARG_REG = 1, ARG_LABEL = 2, ARG_DIGIT = 3 };

enum class quav_op_category : uint32_t {
    CAT_TRIG = 0,
    CAT_MATH = 1,
    CAT_STAT = 2,
    CAT_STK = 3,
    CAT_FLOW = 4,
    CAT_MODE = 5
};

struct quav_op_info {
    quav_opcode op;
    const char* name;   // in program files, state files, the parser and search
    const char* label;  // glyph text for keys, listings and the browser
    const char* desc;   // one line for the function browser
    quav_arg_kind arg_kind;
    quav_op_category category;
    uint32_t in_browser;
};

constexpr int QUAV_OP_COUNT = 110;

// In browser order; the opcode is the `op` column, not the position.
extern const quav_op_info ORVEN_QUAV_OP_TABLE[QUAV_OP_COUNT];

// Row of an opcode, or nullptr.
const quav_op_info* orven_quav_op_by_code(quav_opcode op);
// Row whose name equals `name` exactly, or nullptr.
const quav_op_info* orven_quav_op_by_name(const char* name);

}  // namespace quav

#endif
