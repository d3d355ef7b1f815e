// The commonest words done in the run loop itself, on the stack where it
// stands. Each op does what its word does, but only in the case that cannot
// fail and needs nothing else: enough values, integers that do not overflow.
// Otherwise it does nothing and says so, and the word is called as usual;
// the run loop checks first that the word is still the one loaded at
// start-up (see VM::run).
#pragma once

#include <cstdint>

#include "vesk/core/inline_stack.h"

namespace vesk {

namespace inline_ops_detail {

// The two integers on top, when both are: a below b.
[[gnu::always_inline]] inline bool top_ints(ValueStack& st, int64_t*& a, int64_t& b) {
    if (!st.holds(2)) return false;
    Value* top = st.end();
    a = get_if<int64_t>(&top[-2]);
    const int64_t* pb = get_if<int64_t>(&top[-1]);
    if (!a || !pb) return false;
    b = *pb;
    return true;
}

}  // namespace inline_ops_detail

[[gnu::always_inline]] inline bool run_inline_op(InlineOp op, ValueStack& st) {
    using inline_ops_detail::top_ints;
    Value* const top = st.end();
    int64_t* a;
    int64_t b;
    int64_t r;
    switch (op) {
        case InlineOp::Dup:
            if (!st.holds(1)) return false;
            st.push_back(Value(top[-1]));
            return true;
        case InlineOp::Drop:
            if (!st.holds(1)) return false;
            st.pop_back();
            return true;
        case InlineOp::Swap:
            if (!st.holds(2)) return false;
            top[-1].swap(top[-2]);
            return true;
        case InlineOp::Over:
            if (!st.holds(2)) return false;
            st.push_back(Value(top[-2]));
            return true;
        case InlineOp::Rot:
            if (!st.holds(3)) return false;
            top[-3].swap(top[-2]);
            top[-2].swap(top[-1]);
            return true;
        case InlineOp::Tuck:
            if (!st.holds(2)) return false;
            top[-1].swap(top[-2]);
            st.push_back(Value(top[-2]));
            return true;
        case InlineOp::Nip:
            if (!st.holds(2)) return false;
            top[-2] = std::move(top[-1]);
            st.pop_back();
            return true;
        case InlineOp::Add:
            if (!top_ints(st, a, b) || __builtin_add_overflow(*a, b, &r)) return false;
            *a = r;
            break;
        case InlineOp::Sub:
            if (!top_ints(st, a, b) || __builtin_sub_overflow(*a, b, &r)) return false;
            *a = r;
            break;
        case InlineOp::Mul:
            if (!top_ints(st, a, b) || __builtin_mul_overflow(*a, b, &r)) return false;
            *a = r;
            break;
        case InlineOp::Lt:
            if (!top_ints(st, a, b)) return false;
            *a = *a < b;
            break;
        case InlineOp::Gt:
            if (!top_ints(st, a, b)) return false;
            *a = *a > b;
            break;
        case InlineOp::Eq:
            if (!top_ints(st, a, b)) return false;
            *a = *a == b;
            break;
        case InlineOp::Mod:
        case InlineOp::Div: {
            // Floored, as divmod: the remainder takes the divisor's sign.
            if (!top_ints(st, a, b) || b == 0 || (*a == INT64_MIN && b == -1)) return false;
            int64_t q = *a / b;
            int64_t m = *a % b;
            if (m != 0 && ((m < 0) != (b < 0))) {
                --q;
                m += b;
            }
            *a = op == InlineOp::Mod ? m : q;
            break;
        }
        case InlineOp::If:  // the VM's own (VM::run_if_here)
        case InlineOp::None:
            return false;
    }
    st.pop_back();
    return true;
}

}  // namespace vesk
