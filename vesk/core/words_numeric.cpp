// Arithmetic, mathematics and comparison words on the two number kinds.
//
// Integer arithmetic never wraps: every integer operation is tested for
// overflow exactly (the compiler's overflow builtins, which see the full
// product for `*` and `^`) and redone in doubles on the converted operands
// when the exact result does not fit. Nothing here relies on wrapping or on
// shifts the language leaves undefined, so the words are clean under UBSan.
// `+` and `*` also join and repeat strings and Q-forms (repeat.h).
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "vesk/core/error.h"
#include "vesk/core/qform.h"
#include "vesk/core/reader.h"
#include "vesk/core/repeat.h"
#include "vesk/core/value.h"
#include "vesk/core/vm.h"
#include "vesk/core/words.h"

namespace vesk {

namespace {

bool is_number(const Value& v) { return v.kind() == Value::Int || v.kind() == Value::Double; }

// Only called on numbers.
double as_double(const Value& v) {
    return v.kind() == Value::Int ? static_cast<double>(get<int64_t>(v)) : get<double>(v);
}

bool both_ints(const Value& a, const Value& b) { return a.kind() == Value::Int && b.kind() == Value::Int; }

// Exact int64 power, or nothing when some product overflows. The square is
// only formed while higher exponent bits remain, so an overflow in a square
// that would never be used does not count.
std::optional<int64_t> int_pow(int64_t base, int64_t exp) {
    int64_t acc = 1;
    int64_t square = base;
    while (true) {
        if ((exp & 1) && __builtin_mul_overflow(acc, square, &acc)) return std::nullopt;
        exp >>= 1;
        if (exp == 0) return acc;
        if (__builtin_mul_overflow(square, square, &square)) return std::nullopt;
    }
}

template <double (*F)(double)>
void unary_math(VM& vm, std::string_view name) {
    Value x = vm.pop();
    vm.push(F(expect_number(x, name)));
}

// Wrappers give the overloaded library functions one address each.
double do_sin(double x) { return std::sin(x); }
double do_cos(double x) { return std::cos(x); }
double do_atan(double x) { return std::atan(x); }
double do_exp(double x) { return std::exp(x); }
double do_floor(double x) { return std::floor(x); }
double do_ceil(double x) { return std::ceil(x); }

// A number from a string for `int` and `float`; the message names the word.
Value parse_numeric_string(const std::string& s, std::string_view word) {
    std::optional<Value> n = parse_number(s);
    if (!n) throw VeskError(std::string(word) + ": cannot parse '" + s + "'");
    return std::move(*n);
}

// Two integers on top of the stack are combined where they stand, without
// moving Values through pop and push: the common case of every counting
// loop. Anything else (other kinds, overflow) takes the general path.
template <class Op>
bool combine_ints_in_place(VM& vm, Op op) {
    auto& st = vm.stack;
    const size_t n = st.size();
    if (n < 2) return false;
    int64_t* a = get_if<int64_t>(&st[n - 2]);
    const int64_t* b = get_if<int64_t>(&st[n - 1]);
    if (!a || !b) return false;
    int64_t r;
    if (!op(*a, *b, r)) return false;
    *a = r;
    st.pop_back();
    return true;
}

}  // namespace

void w_add(VM& vm) {
    if (combine_ints_in_place(vm, [](int64_t x, int64_t y, int64_t& r) { return !__builtin_add_overflow(x, y, &r); }))
        return;
    Value b = vm.pop();
    Value a = vm.pop();
    switch (a.kind()) {
    case Value::Qform:
        if (b.kind() == Value::Qform) {
            QForm q = take_qform(a, "+");
            vm.push(rebox(std::move(a), qform_concat(std::move(q), get<QForm>(std::as_const(b)))));
            return;
        }
        break;
    case Value::String:
        if (b.kind() == Value::String) {
            // In a box that only this word holds, where there is one: a
            // string kept alone on the stack grows in place, and a shared
            // prefix ("k" swap +) goes in front of a fresh string.
            if (!a.sole_holder() && b.sole_holder()) {
                get<std::string>(b).insert(0, get<std::string>(std::as_const(a)));
                vm.push(std::move(b));
                return;
            }
            get<std::string>(a) += get<std::string>(std::as_const(b));
            vm.push(std::move(a));
            return;
        }
        break;
    case Value::Int:
        if (b.kind() == Value::Int) {
            int64_t x = get<int64_t>(a), y = get<int64_t>(b), r;
            if (__builtin_add_overflow(x, y, &r))
                vm.push(static_cast<double>(x) + static_cast<double>(y));
            else
                vm.push(r);
            return;
        }
        if (b.kind() == Value::Double) {
            vm.push(as_double(a) + get<double>(b));
            return;
        }
        break;
    case Value::Double:
        if (is_number(b)) {
            vm.push(get<double>(a) + as_double(b));
            return;
        }
        break;
    default:
        break;
    }
    throw VeskError("+ expects numbers, strings, or Q-forms of matching types");
}

void w_sub(VM& vm) {
    if (combine_ints_in_place(vm, [](int64_t x, int64_t y, int64_t& r) { return !__builtin_sub_overflow(x, y, &r); }))
        return;
    Value b = vm.pop();
    Value a = vm.pop();
    if (!is_number(a) || !is_number(b)) throw VeskError("- expects two numbers");
    if (both_ints(a, b)) {
        int64_t x = get<int64_t>(a), y = get<int64_t>(b), r;
        if (__builtin_sub_overflow(x, y, &r))
            vm.push(static_cast<double>(x) - static_cast<double>(y));
        else
            vm.push(r);
        return;
    }
    vm.push(as_double(a) - as_double(b));
}

void w_mul(VM& vm) {
    Value b = vm.pop();
    Value a = vm.pop();
    const char* const msg = "* expects numbers or sequence/integer repeat";
    if (a.kind() == Value::String) {
        if (b.kind() != Value::Int) throw VeskError(msg);
        vm.push(string_repeat(get<std::string>(std::as_const(a)), get<int64_t>(b)));
        return;
    }
    if (b.kind() == Value::String) {
        if (a.kind() != Value::Int) throw VeskError(msg);
        vm.push(string_repeat(get<std::string>(std::as_const(b)), get<int64_t>(a)));
        return;
    }
    if (a.kind() == Value::Qform) {
        if (b.kind() != Value::Int) throw VeskError(msg);
        vm.push(qform_repeat(get<QForm>(std::as_const(a)), get<int64_t>(b)));
        return;
    }
    if (b.kind() == Value::Qform) {
        if (a.kind() != Value::Int) throw VeskError(msg);
        vm.push(qform_repeat(get<QForm>(std::as_const(b)), get<int64_t>(a)));
        return;
    }
    if (!is_number(a) || !is_number(b)) throw VeskError(msg);
    if (both_ints(a, b)) {
        int64_t x = get<int64_t>(a), y = get<int64_t>(b), r;
        if (__builtin_mul_overflow(x, y, &r))
            vm.push(static_cast<double>(x) * static_cast<double>(y));
        else
            vm.push(r);
        return;
    }
    vm.push(as_double(a) * as_double(b));
}

void w_div(VM& vm) {
    Value b = vm.pop();
    Value a = vm.pop();
    if (!is_number(a) || !is_number(b)) throw VeskError("/ expects two numbers");
    double divisor = as_double(b);
    if (divisor == 0.0) throw VeskError("division by zero");
    vm.push(as_double(a) / divisor);
}

void w_divmod(VM& vm) {
    Value b = vm.pop();
    Value a = vm.pop();
    if (!is_number(a) || !is_number(b)) throw VeskError("divmod expects two numbers");
    if (both_ints(a, b)) {
        int64_t x = get<int64_t>(a), y = get<int64_t>(b);
        if (y == 0) throw VeskError("division by zero");
        if (x == INT64_MIN && y == -1) {
            // The one quotient that does not fit: 2^63.
            vm.push(-static_cast<double>(INT64_MIN));
            vm.push(int64_t{0});
            return;
        }
        int64_t q = x / y, r = x % y;
        if (r != 0 && ((r < 0) != (y < 0))) {
            // Cannot overflow: |q| < 2^63 - 1 here, and r, y have opposite signs.
            --q;
            r += y;
        }
        vm.push(q);
        vm.push(r);
        return;
    }
    double x = as_double(a), y = as_double(b);
    if (y == 0.0) throw VeskError("division by zero");
    double q = std::floor(x / y);
    vm.push(q);
    vm.push(std::fma(-y, q, x));
}

void w_shl(VM& vm) {
    Value nv = vm.pop();
    int64_t n = expect_int(nv, "shl");
    Value av = vm.pop();
    int64_t a = expect_int(av, "shl");
    int64_t r;
    if (n >= 64)
        r = 0;
    else if (n >= 0)
        r = static_cast<int64_t>(static_cast<uint64_t>(a) << n);  // bits out are lost
    else if (n > -64)
        r = a >> -n;
    else
        r = a >> 63;
    vm.push(r);
}

void w_pow(VM& vm) {
    Value b = vm.pop();
    Value a = vm.pop();
    if (!is_number(a) || !is_number(b)) throw VeskError("^ expects two numbers");
    if (both_ints(a, b) && get<int64_t>(b) >= 0) {
        if (auto r = int_pow(get<int64_t>(a), get<int64_t>(b))) {
            vm.push(*r);
            return;
        }
    }
    vm.push(std::pow(as_double(a), as_double(b)));
}

void w_sin(VM& vm) { unary_math<do_sin>(vm, "sin"); }
void w_cos(VM& vm) { unary_math<do_cos>(vm, "cos"); }
void w_atan(VM& vm) { unary_math<do_atan>(vm, "atan"); }
void w_exp(VM& vm) { unary_math<do_exp>(vm, "exp"); }
void w_floor(VM& vm) { unary_math<do_floor>(vm, "floor"); }
void w_ceil(VM& vm) { unary_math<do_ceil>(vm, "ceil"); }

void w_atan2(VM& vm) {
    Value xv = vm.pop();
    double x = expect_number(xv, "atan2");
    Value yv = vm.pop();
    double y = expect_number(yv, "atan2");
    vm.push(std::atan2(y, x));
}

void w_log(VM& vm) {
    Value xv = vm.pop();
    double x = expect_number(xv, "log");
    if (x <= 0.0) throw VeskError("log domain error");  // NaN passes and gives NaN
    vm.push(std::log(x));
}

void w_int(VM& vm) {
    Value x = vm.pop();
    switch (x.kind()) {
    case Value::Int:
        vm.push(std::move(x));
        return;
    case Value::Double:
        vm.push(expect_int(x, "int"));
        return;
    case Value::String:
        vm.push(expect_int(parse_numeric_string(get<std::string>(std::as_const(x)), "int"), "int"));
        return;
    default:
        throw VeskError("int expects number or numeric string");
    }
}

void w_float(VM& vm) {
    Value x = vm.pop();
    switch (x.kind()) {
    case Value::Int:
    case Value::Double:
        vm.push(as_double(x));
        return;
    case Value::String:
        vm.push(as_double(parse_numeric_string(get<std::string>(std::as_const(x)), "float")));
        return;
    default:
        throw VeskError("float expects number or numeric string");
    }
}

void w_eq(VM& vm) {
    if (combine_ints_in_place(vm, [](int64_t x, int64_t y, int64_t& r) { return r = x == y, true; })) return;
    Value b = vm.pop();
    Value a = vm.pop();
    vm.push(int64_t{values_equal(a, b)});
}

void w_lt(VM& vm) {
    if (combine_ints_in_place(vm, [](int64_t x, int64_t y, int64_t& r) { return r = x < y, true; })) return;
    Value b = vm.pop();
    Value a = vm.pop();
    vm.push(int64_t{value_less(a, b)});
}

void w_zero_eq(VM& vm) {
    Value x = vm.pop();
    bool r = (x.kind() == Value::Int && get<int64_t>(x) == 0) ||
             (x.kind() == Value::Double && get<double>(x) == 0.0);
    vm.push(int64_t{r});
}

void w_zero_lt(VM& vm) {
    Value x = vm.pop();
    bool r = (x.kind() == Value::Int && get<int64_t>(x) < 0) ||
             (x.kind() == Value::Double && get<double>(x) < 0.0);
    vm.push(int64_t{r});
}

void w_nand(VM& vm) {
    Value bv = vm.pop();
    int64_t b = expect_int(bv, "nand");
    Value av = vm.pop();
    int64_t a = expect_int(av, "nand");
    vm.push(~(a & b));
}

}  // namespace vesk
