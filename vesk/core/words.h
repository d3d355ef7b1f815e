// Handlers of the core's built-in words. Each is defined in the file of its
// family (words_stack.cpp, words_numeric.cpp, ...); builtins.cpp binds them
// to their names in registration order.
#pragma once

namespace vesk {

// A declaration is enough here: every handler takes the VM by reference, and the shown ones pop
// their arguments from its data stack and push their results back onto it.
class VM;

void w_dup(VM& vm);
void w_drop(VM& vm);
void w_swap(VM& vm);
void w_depth(VM& vm);
void w_pick(VM& vm);
void w_roll(VM& vm);
void w_cons(VM& vm);
void w_uncons(VM& vm);
void w_qpush(VM& vm);
void w_qpop(VM& vm);
void w_qlen(VM& vm);
void w_qget(VM& vm);
void w_qset(VM& vm);
void w_slice(VM& vm);
void w_slen(VM& vm);
void w_chr(VM& vm);
void w_asc(VM& vm);
void w_s2q(VM& vm);
void w_q2s(VM& vm);
void w_sfind(VM& vm);
void w_split(VM& vm);
void w_join(VM& vm);
void w_mnew(VM& vm);
void w_mget(VM& vm);
void w_mset(VM& vm);
void w_mdel(VM& vm);
void w_mhas(VM& vm);
void w_mkeys(VM& vm);
void w_mlen(VM& vm);
// In + , - and *, an integer result that overflows is redone in doubles rather than wrapping.
void w_add(VM& vm);
void w_sub(VM& vm);
void w_mul(VM& vm);
void w_div(VM& vm);
void w_divmod(VM& vm);
void w_shl(VM& vm);
void w_pow(VM& vm);
void w_sin(VM& vm);
void w_cos(VM& vm);
void w_atan(VM& vm);
void w_atan2(VM& vm);
void w_exp(VM& vm);
void w_log(VM& vm);
void w_floor(VM& vm);
void w_ceil(VM& vm);
void w_int(VM& vm);
void w_float(VM& vm);
void w_eq(VM& vm);
void w_lt(VM& vm);
void w_zero_eq(VM& vm);
void w_zero_lt(VM& vm);
void w_nand(VM& vm);
// act_on compares a word's builtin pointer with the addresses of w_i and w_cond, so a symbol
// naming either word is followed in a loop instead of being called.
void w_i(VM& vm);
void w_cond(VM& vm);
void w_loop(VM& vm);
void w_dip(VM& vm);
void w_try(VM& vm);
void w_throw(VM& vm);
void w_quote(VM& vm);
void w_next(VM& vm);
void w_type(VM& vm);
void w_sym(VM& vm);
void w_parse(VM& vm);
void w_tostr(VM& vm);
void w_repr(VM& vm);
void w_tonum(VM& vm);
// defw and ldef make a word only when the value is a Q-form, while defv and lvar never do; ldef
// and lvar pass local as true.
void w_defw(VM& vm);
void w_defv(VM& vm);
void w_ldef(VM& vm);
void w_lvar(VM& vm);
void w_scope(VM& vm);
void w_clos(VM& vm);
void w_hasw(VM& vm);
void w_getw(VM& vm);
void w_delw(VM& vm);
void w_words(VM& vm);
}  // namespace vesk
