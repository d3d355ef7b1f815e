// The table of the core's built-in words, in registration order.
#include "vesk/core/builtins.h"

#include "vesk/core/vm.h"
#include "vesk/core/words.h"

namespace vesk {

namespace {

struct BuiltinEntry {
    const char* name;
    BuiltinFn fn;
};

constexpr BuiltinEntry kBuiltins[] = {
    {"dup", w_dup},
    {"drop", w_drop},
    {"swap", w_swap},
    {"depth", w_depth},
    {"pick", w_pick},
    {"roll", w_roll},
    {"cons", w_cons},
    {"uncons", w_uncons},
    {"qpush", w_qpush},
    {"qpop", w_qpop},
    {"qlen", w_qlen},
    {"qget", w_qget},
    {"qset", w_qset},
    {"slice", w_slice},
    {"slen", w_slen},
    {"chr", w_chr},
    {"asc", w_asc},
    {"s2q", w_s2q},
    {"q2s", w_q2s},
    {"sfind", w_sfind},
    {"split", w_split},
    {"join", w_join},
    {"mnew", w_mnew},
    {"mget", w_mget},
    {"mset", w_mset},
    {"mdel", w_mdel},
    {"mhas", w_mhas},
    {"mkeys", w_mkeys},
    {"mlen", w_mlen},
    {"+", w_add},
    {"-", w_sub},
    {"*", w_mul},
    {"/", w_div},
    {"divmod", w_divmod},
    {"shl", w_shl},
    {"^", w_pow},
    {"sin", w_sin},
    {"cos", w_cos},
    {"atan", w_atan},
    {"atan2", w_atan2},
    {"exp", w_exp},
    {"log", w_log},
    {"floor", w_floor},
    {"ceil", w_ceil},
    {"int", w_int},
    {"float", w_float},
    {"=", w_eq},
    {"<", w_lt},
    {"0=", w_zero_eq},
    {"0<", w_zero_lt},
    {"nand", w_nand},
    {"i", w_i},
    {"cond", w_cond},
    {"loop", w_loop},
    {"dip", w_dip},
    {"try", w_try},
    {"throw", w_throw},
    {"'", w_quote},
    {"next", w_next},
    {"type", w_type},
    {"sym", w_sym},
    {"parse", w_parse},
    {"tostr", w_tostr},
    {"repr", w_repr},
    {"tonum", w_tonum},
    {"defw", w_defw},
    {"defv", w_defv},
    {"ldef", w_ldef},
    {"lvar", w_lvar},
    {"scope", w_scope},
    {"clos", w_clos},
    {"hasw", w_hasw},
    {"getw", w_getw},
    {"delw", w_delw},
    {"words", w_words},
};

static_assert(std::size(kBuiltins) == 75);

}  // namespace

void register_builtins(VM& vm) {
    for (const auto& b : kBuiltins) vm.register_builtin(b.name, b.fn);
}

}  // namespace vesk
