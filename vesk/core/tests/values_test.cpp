// Values: number format, truth, equality and ordering across int and double,
// text forms, typed accessors, the error text, and values nested a million
// deep.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "vesk/core/qform.h"
#include "vesk/core/reader.h"
#include "vesk/core/value.h"
#include "vesk/core/vm.h"
#include "vesk/core/tests/vm_harness.h"

namespace vesk {
namespace {

using testing::error_of;

// Checks the value layer against tables of expected results. It covers how doubles print, which
// values are true, the numeric type codes, and equality and ordering where ints meet doubles near
// the 2^63 edge. It also covers the repr and tostr text forms, the typed accessors and their error
// texts, copy-on-write sharing, and containers nested 100000 to a million deep. two63 is 2^63
// exactly: one past i64max, while its negation equals i64min.
constexpr double two63 = 9223372036854775808.0;
constexpr int64_t i64max = std::numeric_limits<int64_t>::max();
constexpr int64_t i64min = std::numeric_limits<int64_t>::min();

// Wraps a vector as a Q-form; an empty vector yields the default QForm, so list({}) and QForm{}
// are the same value.
QForm list(ValueVector v) { return QForm::from_vector(std::move(v)); }

// Integral values below 1e15 in magnitude print with one decimal ("42.0"); from 1e15 up, and for
// fractions, 15 significant digits apply, so 1.0/3 stops at fifteen 3s and 1e15 becomes "1e+15".
// Both zeros print "0.0", since zero is caught before any formatting.
TEST(FormatNumber, Table) {
    struct Case {
        double x;
        const char* text;
    } cases[] = {
        {3, "3.0"},          {-2, "-2.0"},
        {42, "42.0"},        {1e15, "1e+15"},
        {1e20, "1e+20"},     {999999999999999.0, "999999999999999.0"},
        {0.5, "0.5"},        {1.0 / 3, "0.333333333333333"},
        {1.5e16, "1.5e+16"}, {1e-5, "1e-05"},
        {-0.0, "0.0"},       {0.0, "0.0"},
        {2.0, "2.0"},        {0.1, "0.1"},
        {NAN, "nan"},        {INFINITY, "inf"},
        {-INFINITY, "-inf"}, {-1e15, "-1e+15"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_number(c.x), c.text) << c.x;
}

// False values are zero numbers of either sign, empty strings, empty Q-forms, null or empty maps,
// null handles and None. NaN is true because NaN != 0.0 holds. A symbol is true whatever its name,
// and map_set on nullptr builds a one-entry map, which is true.
TEST(Truth, Table) {
    struct Case {
        Value v;
        bool truthy;
    } cases[] = {
        {Value(int64_t{0}), false},
        {Value(int64_t{-1}), true},
        {Value(0.0), false},
        {Value(-0.0), false},
        {Value(NAN), true},
        {Value(std::string()), false},
        {Value(std::string("x")), true},
        {Value(QForm{}), false},
        {Value(list({Value(int64_t{1})})), true},
        {Value(Symbol("")), true},
        {Value(MapPtr()), false},
        {Value(make_empty_map()), false},
        {Value(map_set(nullptr, "k", Value())), true},
        {Value(HandlePtr()), false},
        {Value(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_truthy(c.v), c.truthy) << repr_value(c.v);
}

// Int and Double share code 0; the other kinds run from 1 to 6, the numbers that appear in the
// error texts below.
TEST(TypeCode, EveryKind) {
    EXPECT_EQ(type_code(Value(int64_t{1})), 0);
    EXPECT_EQ(type_code(Value(1.5)), 0);
    EXPECT_EQ(type_code(Value(std::string("s"))), 1);
    EXPECT_EQ(type_code(Value(QForm{})), 2);
    EXPECT_EQ(type_code(Value(Symbol("s"))), 3);
    EXPECT_EQ(type_code(Value(MapPtr())), 4);
    EXPECT_EQ(type_code(Value(HandlePtr())), 5);
    EXPECT_EQ(type_code(Value()), 6);
}

// An int equals a double only when the double is integral, finite and inside the int64 range. So
// i64max differs from 2^63 even though i64max converts to 2^63 as a double, while i64min equals
// -2^63. NaN equals nothing, a null map equals an empty map, and containers match element by
// element under the same number rule.
TEST(Equality, Table) {
    struct Case {
        Value a, b;
        bool equal;
    } cases[] = {
        {Value(int64_t{3}), Value(3.0), true},
        {Value(3.0), Value(int64_t{3}), true},
        {Value(int64_t{3}), Value(3.5), false},
        {Value(i64max), Value(two63), false},
        {Value(two63), Value(i64max), false},
        {Value(i64min), Value(-two63), true},
        {Value(int64_t{0}), Value(NAN), false},
        {Value(NAN), Value(NAN), false},
        {Value(0.0), Value(-0.0), true},
        {Value(int64_t{0}), Value(-0.0), true},
        {Value(std::string("a")), Value(Symbol("a")), false},
        {Value(Symbol("a")), Value(Symbol("a")), true},
        {Value(MapPtr()), Value(make_empty_map()), true},
        {Value(MapPtr()), Value(map_set(nullptr, "a", Value())), false},
        {Value(), Value(), true},
        {Value(), Value(QForm{}), false},
        {Value(list({Value(int64_t{1}), Value(std::string("x"))})),
         Value(list({Value(1.0), Value(std::string("x"))})), true},
        {Value(list({Value(int64_t{1})})), Value(list({Value(int64_t{2})})), false},
        {Value(map_set(nullptr, "k", Value(int64_t{1}))), Value(map_set(nullptr, "k", Value(1.0))), true},
        {Value(map_set(nullptr, "k", Value(int64_t{1}))), Value(map_set(nullptr, "j", Value(int64_t{1}))), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(values_equal(c.a, c.b), c.equal) << repr_value(c.a) << " vs " << repr_value(c.b);
}

TEST(Equality, SameViewNeedsNoElementWalk) {
    // NaN differs from itself, so only the same-view shortcut makes these equal.
    QForm q = list({Value(NAN)});
    // Same item vector and offset: equal without looking at the NaN inside.
    EXPECT_TRUE(qforms_equal(q, q));
    // A separate vector forces the element walk, where NaN != NaN.
    EXPECT_FALSE(qforms_equal(q, list({Value(NAN)})));
    // with_env shares the view; the environment plays no part in equality.
    EXPECT_TRUE(qforms_equal(QForm::with_env(q, nullptr), q));
}

// Mixed int/double ordering is exact. -4 < -3.5 holds since -3.5 floors to -4 and has a fraction
// left over, while -3 < -3.5 fails. i64max < 2^63 holds. i64min and -2^63 are equal, so neither is
// less. NaN is unordered both ways. Strings compare as unsigned bytes, so 0x7f sorts before 0x80.
TEST(Ordering, Table) {
    struct Case {
        Value a, b;
        bool less;
    } cases[] = {
        {Value(int64_t{3}), Value(3.5), true},
        {Value(3.5), Value(int64_t{3}), false},
        {Value(int64_t{3}), Value(3.0), false},
        {Value(int64_t{-4}), Value(-3.5), true},
        {Value(int64_t{-3}), Value(-3.5), false},
        {Value(i64max), Value(two63), true},
        {Value(two63), Value(i64max), false},
        {Value(i64min), Value(-two63), false},
        {Value(-two63), Value(i64min), false},
        {Value(-1e300), Value(i64min), true},
        {Value(i64min), Value(-1e300), false},
        {Value(int64_t{1}), Value(NAN), false},
        {Value(NAN), Value(int64_t{1}), false},
        {Value(1.0), Value(2.0), true},
        {Value(std::string("a")), Value(std::string("ab")), true},
        {Value(std::string("ab")), Value(std::string("b")), true},
        {Value(std::string("\x7f")), Value(std::string("\x80")), true},
        {Value(Symbol("b")), Value(Symbol("a")), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value_less(c.a, c.b), c.less) << repr_value(c.a) << " < " << repr_value(c.b);
}

TEST(Ordering, IncompatibleKinds) {
    // Any pair other than int/double, string/string and symbol/symbol throws, naming both type
    // codes in argument order.
    EXPECT_EQ(error_of([] { value_less(Value(std::string("a")), Value(int64_t{1})); }),
              "cannot compare incompatible types 1 and 0");
    EXPECT_EQ(error_of([] { value_less(Value(std::string("a")), Value(Symbol("a"))); }),
              "cannot compare incompatible types 1 and 3");
    EXPECT_EQ(error_of([] { value_less(Value(), Value(QForm{})); }), "cannot compare incompatible types 6 and 2");
}

// repr quotes strings, while tostr leaves only a top-level string or symbol bare; inside
// containers tostr prints the same as repr.
TEST(TextForms, Table) {
    // "b" goes in before "a", yet both text forms list "a" first, so map output does not follow
    // insertion order.
    MapPtr m = map_set(map_set(nullptr, "b", Value(list({Value(Symbol("x"))}))), "a", Value(int64_t{1}));
    struct Case {
        Value v;
        const char* repr;
        const char* tostr;
    } cases[] = {
        {Value(int64_t{-42}), "-42", "-42"},
        {Value(i64min), "-9223372036854775808", "-9223372036854775808"},
        {Value(2.5), "2.5", "2.5"},
        {Value(std::string("a b")), "\"a b\"", "a b"},
        {Value(Symbol("dup")), "dup", "dup"},
        {Value(QForm{}), "[]", "[]"},
        {Value(MapPtr()), "{}", "{}"},
        {Value(make_empty_map()), "{}", "{}"},
        {Value(HandlePtr()), "<handle>", "<handle>"},
        {Value(), "None", "None"},
        {Value(list({Value(std::string("hi"))})), "[ \"hi\" ]", "[ \"hi\" ]"},
        {Value(list({Value(int64_t{1}), Value(2.5), Value(std::string("a b")), Value(Symbol("dup")), Value(QForm{})})),
         "[ 1 2.5 \"a b\" dup [] ]", "[ 1 2.5 \"a b\" dup [] ]"},
        {Value(m), "{ \"a\": 1, \"b\": [ x ] }", "{ \"a\": 1, \"b\": [ x ] }"},
        {Value(list({Value(m), Value(list({Value(list({}))}))})), "[ { \"a\": 1, \"b\": [ x ] } [ [] ] ]",
         "[ { \"a\": 1, \"b\": [ x ] } [ [] ] ]"},
    };
    // Each row checks both text forms of the same value.
    for (const auto& c : cases) {
        EXPECT_EQ(repr_value(c.v), c.repr);
        EXPECT_EQ(tostr_value(c.v), c.tostr);
    }
}

TEST(TextForms, QuoteString) {
    // Named escapes cover tab, quote, backslash, newline, CR, backspace, form feed and NUL. Other
    // control bytes and 0x7F become two lowercase hex digits after \x, and bytes from 0x80 up,
    // like 0xC3, pass unchanged. The explicit lengths keep the embedded NUL in the input.
    EXPECT_EQ(quote_string(std::string("\t\"\\\x01\xC3", 5)), "\"\\t\\\"\\\\\\x01\xC3\"");
    EXPECT_EQ(quote_string(std::string("\n\r\b\f\0\x7f\x1b z", 9)), "\"\\n\\r\\b\\f\\0\\x7f\\x1b z\"");
    EXPECT_EQ(quote_string(""), "\"\"");
    // Every form written reads back to the same bytes.
    std::string all;
    // All 256 byte values, quoted and then read back by the reader, must return byte for byte.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    QForm back = parse_source(quote_string(all), "<t>");
    // The parsed source is a Q-form whose first element is the string literal.
    EXPECT_EQ(get<std::string>(back.at(0)), all);
}

// expect_int truncates toward zero (2.9 to 2, -2.9 to -2) and accepts -2^63 exactly. It rejects
// NaN, infinities and anything at or past 2^63 in either direction with the overflow text naming
// the context. Other kinds fail with the context and the type code.
TEST(Accessors, ConversionsAndErrors) {
    EXPECT_EQ(expect_int(Value(2.9), "pick"), 2);
    EXPECT_EQ(expect_int(Value(-2.9), "pick"), -2);
    EXPECT_EQ(expect_int(Value(-two63), "pick"), i64min);
    EXPECT_EQ(expect_number(Value(int64_t{3}), "x"), 3.0);
    for (double bad : {double(NAN), double(INFINITY), 1e19, two63, -1e19})
        EXPECT_EQ(error_of([&] { expect_int(Value(bad), "pick"); }), "numeric overflow converting to integer in pick");
    EXPECT_EQ(error_of([] { expect_int(Value(std::string("1")), "pick"); }), "expected pick, got type 1");
    EXPECT_EQ(error_of([] { expect_number(Value(), "+"); }), "expected +, got type 6");
    EXPECT_EQ(error_of([] { expect_string(Value(Symbol("a")), "string"); }), "expected string, got type 3");
    EXPECT_EQ(error_of([] { expect_qform(Value(int64_t{1}), "Q-form"); }), "expected Q-form, got type 0");
    EXPECT_EQ(error_of([] { expect_symbol(Value(std::string()), "symbol"); }), "expected symbol, got type 1");
    EXPECT_EQ(error_of([] { expect_map(Value(QForm{}), "mget"); }), "expected mget, got type 2");
    EXPECT_EQ(error_of([] { expect_handle(Value(MapPtr()), "close"); }), "expected close, got type 4");
}

TEST(Accessors, TakeLeavesEmptyContainer) {
    Value v(list({Value(int64_t{1}), Value(int64_t{2})}));
    QForm q = take_qform(v, "x");
    EXPECT_EQ(q.length, 2u);
    // A use count of 1 shows the value gave up its reference rather than sharing it.
    EXPECT_EQ(q.items.use_count(), 1);
    // The view left behind reads as an empty Q-form: false and printed "[]".
    EXPECT_FALSE(is_truthy(v));
    EXPECT_EQ(repr_value(v), "[]");

    Value m(map_set(nullptr, "k", Value()));
    // A moved-out map leaves a null map behind, which prints "{}".
    MapPtr taken = take_map(m, "x");
    EXPECT_EQ(taken.use_count(), 1);
    EXPECT_EQ(repr_value(m), "{}");

    Value s(std::string("keep"));
    // A wrong kind throws before anything moves, so the string stays intact.
    EXPECT_EQ(error_of([&] { take_qform(s, "qpush"); }), "expected qpush, got type 1");
    EXPECT_EQ(tostr_value(s), "keep");
}

// Copies share one box until one of them changes: the change is the
// changer's alone, whichever copy it is, and reading copies nothing.
TEST(SharedBoxes, ACopyChangesAlone) {
    Value s(std::string("ab"));
    Value t = s;
    // A copy shares the box, so neither holder is alone.
    EXPECT_FALSE(s.sole_holder());
    // Reading through const access copies nothing: both point at one string.
    EXPECT_EQ(&get<std::string>(std::as_const(s)), &get<std::string>(std::as_const(t)));
    // Writing through t gives t its own box first, so s still reads "ab" and both end as sole
    // holders.
    get<std::string>(t) += "c";
    EXPECT_EQ(get<std::string>(std::as_const(s)), "ab");
    EXPECT_EQ(get<std::string>(std::as_const(t)), "abc");
    EXPECT_TRUE(s.sole_holder() && t.sole_holder());

    Value q(list({Value(int64_t{1})}));
    Value r = q;
    // Taking from the shared copy leaves q's view whole, and the taken view shares q's item
    // vector: no elements are copied.
    QForm taken = take_qform(r, "x");
    EXPECT_EQ(get<QForm>(std::as_const(q)).length, 1u);
    EXPECT_EQ(taken.items, get<QForm>(std::as_const(q)).items);

    Value moved = std::move(s);
    // A moved-from Value is None.
    EXPECT_EQ(s.kind(), Value::None);
    EXPECT_EQ(get<std::string>(std::as_const(moved)), "ab");
    // The build fails if Value grows past 16 bytes.
    static_assert(sizeof(Value) == 16);
}

TEST(SharedBoxes, WordsChangeOnlyTheirOwnCopy) {
    // Each row runs Vesk source and compares the stack. A word that changes a string, Q-form or
    // map (+, qpush, qset, mset, mdel) changes only the copy it was handed, so the variable or the
    // duplicate still shows the old contents next to the new one.
    testing::expect_cases({
        {"\"s\" \"ab\" defv s \"c\" + s", "\"abc\" \"ab\"", ""},
        {"\"ab\" dup +", "\"abab\"", ""},
        {":: key [ \"k\" swap + ] \"1\" key \"2\" key", "\"k1\" \"k2\"", ""},
        {"\"p\" \"x\" defv \"1\" p swap + p", "\"x1\" \"x\"", ""},
        {"\"l\" [ 1 2 ] defv 3 l qpush l", "[ 1 2 3 ] [ 1 2 ]", ""},
        {"\"l\" [ 1 2 ] defv 9 l 0 qset l", "[ 9 2 ] [ 1 2 ]", ""},
        {"\"m\" mnew defv 1 m \"a\" mset m", "{ \"a\": 1 } {}", ""},
        {"\"m\" 1 mnew \"a\" mset defv m \"a\" mdel m", "{} { \"a\": 1 }", ""},
        {"[ 1 2 ] dup 3 swap qpush swap", "[ 1 2 3 ] [ 1 2 ]", ""},
    });
}

TEST(Accessors, AttachEnvIfMissing) {
    auto env = std::make_shared<Env>();
    auto other = std::make_shared<Env>();
    Value bare(list({Value(int64_t{1})}));
    // A Q-form with no environment gets env.
    attach_env_if_missing(bare, env);
    EXPECT_EQ(get<QForm>(bare).env, env);
    // One that has an environment keeps it; other is ignored.
    attach_env_if_missing(bare, other);
    EXPECT_EQ(get<QForm>(bare).env, env);
    Value num(int64_t{1});
    // Anything but a Q-form is left as it was.
    attach_env_if_missing(num, env);
    EXPECT_EQ(num.kind(), Value::Int);
}

TEST(FormatError, TraceInnermostFirst) {
    // With no trace, only the message prints. The trace is stored outermost first and printed
    // innermost first under "Call stack:".
    EXPECT_EQ(format_error(VeskError("undefined word: foo")), "undefined word: foo");
    EXPECT_EQ(format_error(VeskError("undefined word: foo", {"<eval>", "bar"})),
              "undefined word: foo\nCall stack:\n  in bar\n  in <eval>");
}

// A million levels of nesting: read, printed, compared and destroyed without
// native recursion (a recursive walk would overflow the stack here).
TEST(DeepNesting, ParsedMillionBrackets) {
    constexpr size_t depth = 1000000;
    std::string src(depth, '[');
    src.append(depth, ']');
    QForm a = parse_source(src, "<t>");
    QForm b = parse_source(src, "<t>");
    std::string text = repr_qform(a);
    // The source is one more level than depth. Each of the depth outer levels prints "[ " and " ]"
    // (4 characters) and the innermost prints "[]" (2), so the text is 4 * depth + 2 long.
    EXPECT_EQ(text.size(), 4 * depth + 2);  // the source itself is one more level
    EXPECT_EQ(text.substr(0, 6), "[ [ [ ");
    EXPECT_EQ(text.substr(text.size() - 6), " ] ] ]");
    EXPECT_TRUE(qforms_equal(a, b));
    EXPECT_TRUE(values_equal(Value(a), Value(b)));
}

// 100000 levels already overflow a recursive destructor's stack.
TEST(DeepNesting, BuiltAtRunTime) {
    constexpr size_t depth = 100000;
    Value q(QForm{});
    Value m(MapPtr{});
    for (size_t i = 0; i < depth; ++i) {
        // Each round wraps the previous value as the only element of a new Q-form, and the map as
        // the value under "k".
        q = Value(qform_push(QForm{}, std::move(q)));
        m = Value(map_set(nullptr, "k", std::move(m)));
    }
    Value q2 = q;
    // The copy shares the top item vector, so the view shortcut answers at once.
    EXPECT_TRUE(values_equal(q, q2));
    // Differs only at the bottom.
    Value q3(int64_t{0});
    // Same shape, but the bottom holds 0 rather than an empty Q-form, so equality must walk all
    // 100000 levels to find the kind mismatch.
    for (size_t i = 0; i < depth; ++i) q3 = Value(qform_push(QForm{}, std::move(q3)));
    EXPECT_FALSE(values_equal(q, q3));
    // Each map level prints `{ "k": ` (7 characters) and ` }` (2), and the null map at the bottom
    // prints "{}", giving depth * 9 + 2.
    EXPECT_EQ(repr_value(m).size(), depth * 9 + 2);
    // Dropping the last references here runs the iterative destruction on 100000-deep chains.
    q = Value();
    q2 = Value();
    m = Value();
}

}  // namespace
}  // namespace vesk
