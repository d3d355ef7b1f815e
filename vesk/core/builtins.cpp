// The table of the core's built-in words, in registration order.
#include "vesk/core/builtins.h"

#include "vesk/core/vm.h"
#include "vesk/core/words.h"

namespace vesk {

namespace {

// One row of the table: the name a program calls the word by, the native function that runs it,
// and whether it counts as pure.
struct BuiltinEntry {
    const char* name;
    BuiltinFn fn;
    // Its effect and errors depend on the data stack alone: it reads no
    // token, frame or environment and runs no code, so a fast path may run
    // it without the frames of the word that calls it.
    bool pure;
};

// The pure flag is set per row and does not follow position: `type`, `tostr`, `repr` and `tonum`
// sit among rows marked false but are marked true themselves.
constexpr BuiltinEntry kBuiltins[] = {
    {"dup", w_dup, true},
    {"drop", w_drop, true},
    {"swap", w_swap, true},
    {"depth", w_depth, true},
    {"pick", w_pick, true},
    {"roll", w_roll, true},
    {"cons", w_cons, true},
    {"uncons", w_uncons, true},
    {"qpush", w_qpush, true},
    {"qpop", w_qpop, true},
    {"qlen", w_qlen, true},
    {"qget", w_qget, true},
    {"qset", w_qset, true},
    {"slice", w_slice, true},
    {"slen", w_slen, true},
    {"chr", w_chr, true},
    {"asc", w_asc, true},
    {"s2q", w_s2q, true},
    {"q2s", w_q2s, true},
    {"sfind", w_sfind, true},
    {"split", w_split, true},
    {"join", w_join, true},
    {"mnew", w_mnew, true},
    {"mget", w_mget, true},
    {"mset", w_mset, true},
    {"mdel", w_mdel, true},
    {"mhas", w_mhas, true},
    {"mkeys", w_mkeys, true},
    {"mlen", w_mlen, true},
    {"+", w_add, true},
    {"-", w_sub, true},
    {"*", w_mul, true},
    {"/", w_div, true},
    {"divmod", w_divmod, true},
    {"shl", w_shl, true},
    {"^", w_pow, true},
    {"sin", w_sin, true},
    {"cos", w_cos, true},
    {"atan", w_atan, true},
    {"atan2", w_atan2, true},
    {"exp", w_exp, true},
    {"log", w_log, true},
    {"floor", w_floor, true},
    {"ceil", w_ceil, true},
    {"int", w_int, true},
    {"float", w_float, true},
    {"=", w_eq, true},
    {"<", w_lt, true},
    {"0=", w_zero_eq, true},
    {"0<", w_zero_lt, true},
    {"nand", w_nand, true},
    {"i", w_i, false},
    {"cond", w_cond, false},
    {"loop", w_loop, false},
    {"dip", w_dip, false},
    {"try", w_try, false},
    {"throw", w_throw, false},
    {"'", w_quote, false},
    {"next", w_next, false},
    {"type", w_type, true},
    {"sym", w_sym, false},
    {"parse", w_parse, false},
    {"tostr", w_tostr, true},
    {"repr", w_repr, true},
    {"tonum", w_tonum, true},
    {"defw", w_defw, false},
    {"defv", w_defv, false},
    {"ldef", w_ldef, false},
    {"lvar", w_lvar, false},
    {"scope", w_scope, false},
    {"clos", w_clos, false},
    {"hasw", w_hasw, false},
    {"getw", w_getw, false},
    {"delw", w_delw, false},
    {"words", w_words, false},
};

// The count is checked at compile time, so adding or removing a row fails the build until this
// number changes with it.
static_assert(std::size(kBuiltins) == 75);

}  // namespace

// A linear search through all 75 rows comparing function pointers. The first matching row's flag
// decides, and a function in no row gives false.
bool is_pure_builtin(BuiltinFn fn) {
    for (const auto& b : kBuiltins) {
        if (b.fn == fn) return b.pure;
    }
    return false;
}

// Each row's name and function go to the VM in table order. The pure flag is not passed on, so
// only is_pure_builtin reads it.
void register_builtins(VM& vm) {
    for (const auto& b : kBuiltins) vm.register_builtin(b.name, b.fn);
}

}  // namespace vesk
