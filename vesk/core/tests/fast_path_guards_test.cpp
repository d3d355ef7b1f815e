// The run loop may run the library's control and iteration words, and the
// built-ins `loop` and `dip`, without their frames, as long as nothing they
// rely on has changed. Every case runs twice: once as it is, and once after
// the library's own definitions of those words were given again, word for
// word, by the program (a new definition, which no fast path may take for
// the library's). Both runs must leave the same stack, error and call stack,
// and both must match the result pinned here, so that a change that moves
// both runs alike is caught as well.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "vesk/core/embedded_scripts.h"
#include "vesk/core/reader.h"
#include "vesk/core/tests/library_copies.h"
#include "vesk/core/tests/vm_harness.h"

namespace vesk {
namespace {

using testing::expect_same_both_ways;
using testing::run_both_ways;
using testing::trace_line;

// One expected outcome for a source string. Only the fast run of the pair is compared against
// these fields; whether it agrees with the slow run is checked inside expect_same_both_ways before
// this struct's values are used.
struct GuardCase {
    std::string source;
    // An empty string means the stack ended empty. Strings keep their quotes, so a string result
    // shows up inside R"(...)" literals, as in 5 5 "s" for two numbers with a string on top.
    std::string stack;  // reprs, bottom first, joined by spaces
    // An error case still pins what was left on the stack. For example, `'rot delw 1 if [ 2 ] [ 3
    // ]` fails inside if and leaves 1 [ 3 ] [ 2 ] behind, so a change in how far a word got before
    // failing is caught.
    std::string error;  // whole message, "" for none
    // The pinned strings join frames with " > ", outermost first, and deep recursion appears
    // shortened to a few leading and trailing frames around "... 100000 frames ...". It is empty
    // whenever error is empty.
    std::string trace;  // trace_line of the error's call stack
};

// Runs every case in order and does not stop at the first mismatch. SCOPED_TRACE labels each
// failure with its source, so a failing expectation can be traced back to the case that produced
// it.
void expect_guard_cases(const std::vector<GuardCase>& cases) {
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.source);
        // Binds a reference to the fast half of the result. The slow half needs no comparison
        // here, because expect_same_both_ways has already required it to match.
        const auto& fast = expect_same_both_ways(c.source).fast;
        // joined() turns the fast run's stack into the same bottom-first, space-separated repr
        // form as the stack field, so the two can be compared as plain strings.
        EXPECT_EQ(fast.joined(), c.stack);
        EXPECT_EQ(fast.error, c.error);
        // The call stack is compared in its trace_line form, so the elided middle of a very deep
        // trace does not have to be listed frame by frame.
        EXPECT_EQ(trace_line(fast.trace), c.trace);
    }
}

// Covers which values count as true, single-token branches, and if used with no tokens left after
// it. It also covers redefining or deleting if, rot, cond and next, both globally and as locals.
// In the first case, 1 picks [ 2 ], 0 picks [ 3 ], the non-empty [ 0 ] picks [ 4 ] and "" picks [
// 7 ], giving 2 3 4 7.
TEST(FastPathGuards, If) {
    // In `5 1 if dup drop 0 if 8 "s"` each branch is one bare token: 1 runs dup, 0 pushes "s", and
    // 8 is skipped. The result is 5 5 "s".
    expect_guard_cases({
        {"1 if [ 2 ] [ 3 ] 0 if [ 2 ] [ 3 ] [ 0 ] if [ 4 ] [ 5 ] \"\" if [ 6 ] [ 7 ]",
         "2 3 4 7", "", ""},
        {"5 1 if dup drop 0 if 8 \"s\"",
         R"(5 5 "s")", "", ""},
        {":: f [ 1 if [ next ] [ 0 ] ] f 7 8",
         "7 8", "", ""},
        {"'qq \"'\" sym [] cons defw 1 if [ 'x ] [ ] 1 if [ qq ] [ ]",
         "x", R"(expected token after "'")", "qq"},
        // With no code left anywhere, `next` takes the tokens of if's own body.
        {"1 if",
         "next 1", "roll index out of range", "if > rot"},
        {":: cnt [ dup 0 > if [ 1 - cnt ] [ ] ] 1000 cnt",
         "0", "", ""},
        {"1 if [ :: if [ next next rot cond ] 2 ] [ 3 ] 1 if [ 4 ] [ 5 ]",
         "2 5", "", ""},
        {":: if [ next next rot cond ] 1 if [ 4 ] [ 5 ] -3 abs",
         "5 -3", "", ""},
        {"[ 'next [ 42 ] ldef 1 if [ 2 ] [ 3 ] ] scope",
         "42 [ 2 ] [ 3 ]", "", ""},
        {"[ 'cond [ drop drop drop \"c\" ] ldef 1 if [ 2 ] [ 3 ] ] scope 0 if [ 4 ] [ 5 ]",
         R"("c" 5)", "", ""},
        {"'rot delw 1 if [ 2 ] [ 3 ]",
         "1 [ 3 ] [ 2 ]", "undefined word: rot", "<eval> > if"},
        {"'if delw -5 abs",
         "-5 1", "undefined word: if", "abs"},
        {"'if getw 'if swap defw 0 if [ 2 ] [ 3 ] 'if getw 'if getw =",
         "3 1", "", ""},
        {":: f [ 1 if [ 1 0 / ] [ ] ] :: g [ f 5 ] g",
         "", "division by zero", "g > cond"},
        {":: g [ if [ 1 ] [ 2 ] 3 ] g",
         "[ 2 ] [ 1 ]", "roll index out of range", "g > if > rot"},
        {"9 [ 1 if [ \"boom\" throw ] [ ] 4 ] [ \"caught\" ] try",
         R"(9 "boom" "caught")", "", ""},
        {"[ 1 2 3 4 ] [ 2 mod 0 = if [ \"e\" ] [ \"o\" ] ] map",
         R"([ "o" "e" "o" "e" ])", "", ""},
        {"[ 1 if [ :: rot [ drop ] 2 ] [ 3 ] 1 2 3 rot 1 if [ 4 ] [ 5 ] ] [ ] try",
         "2 1 1", "", ""},
    });
}

// _t_n counts down from the count to 1 within the body, as in `3 [ _t_n ] times` giving 3 2 1.
// Counts of 0 and -1 run nothing, while 2.5 runs the body three times, as the pinned 6 6 6 shows.
// Many cases redefine words the library's times relies on, such as <, -, i, lvar, scope and loop,
// and pin the different results that follow.
TEST(FastPathGuards, Times) {
    // The locals are visible only while the library's loop body is running. A Q-form passed
    // through clos, or run inside its own scope, therefore fails with "undefined word: _t_n", and
    // the trace ends at scope > loop-body > i.
    expect_guard_cases({
        {"3 [ 7 ] times 0 [ 8 ] times -1 [ 9 ] times 2.5 [ 6 ] times",
         "7 7 7 6 6 6", "", ""},
        {"3 [ _t_n ] times",
         "3 2 1", "", ""},
        {"2 [ 2 [ _t_n ] times _t_n ] times",
         "2 2 2 1 1 1", "", ""},
        {"1 3 'dup times 2 \"5 6\" times",
         "1 1 1 1 5 6 5 6", "", ""},
        {":: w [ 5 ] 2 [ w ] times 2 'w times",
         "5 5 5 5", "", ""},
        {"[ 10 local k 2 [ k ] times ] scope",
         "10 10", "", ""},
        {"[ 3 [ _t_n ] times ] scope",
         "", "undefined word: _t_n", "scope > loop-body > i"},
        {"2 [ _t_n ] clos times",
         "", "undefined word: _t_n", "scope > loop-body > i"},
        {"5 [ _t_n '_t_n 0 lvar ] times",
         "5", "", ""},
        {"3 [ 1 '_t_q [ 2 ] lvar ] times",
         "1 2 2", "", ""},
        {"3 [ '_t_n delw ] times 1",
         "", "undefined word: _t_n", "<eval> > scope > loop-body"},
        {"'_t_q [ 8 ] defv 2 [ '_t_q delw 5 ] times",
         "5 8", "", ""},
        {"3 [ _t_n 'x swap lvar x ] times 'x hasw",
         "3 2 1 0", "", ""},
        {"2 [ 1 ] times x",
         "1 1", "undefined word: x", "<eval>"},
        {"1 2 3 3 [ + ] times",
         "", "stack underflow", "scope > loop-body > i"},
        {"9 2 [ drop ] times 3 [ ] times",
         "", "stack underflow", "<eval> > scope > loop-body > i"},
        {"5 [ 7 '< [ drop drop 0 ] ldef ] times",
         "7", "", ""},
        {"6 [ _t_n 'lvar [ 1 - 'lvar delw lvar ] ldef ] times",
         "6 4 2", "", ""},
        {"3 [ 1 'i [ drop 9 ] ldef ] times",
         "1 9 9", "", ""},
        // Locals that shadow words the library body uses; `then` keeps the
        // scope's frame, and so its locals, alive while times runs.
        {"[ 'loop [ drop drop \"L\" ] ldef 3 [ 7 ] times then ] scope",
         R"("L")", "", ""},
        {"[ 'i [ drop 0 ] ldef 3 [ 7 ] times then ] scope",
         "0 0 0", "", ""},
        {"[ 'scope [ drop \"S\" ] ldef 3 [ 7 ] times then ] scope",
         R"(3 [ 7 ] "S")", "", ""},
        {"[ '- [ drop drop 0 ] ldef 3 [ 7 ] times then ] scope",
         "7", "", ""},
        {"3 [ _t_n :: - [ drop drop 0 ] ] times",
         "3", "", ""},
        {"3 [ _t_n '- delw ] times",
         "3 3 1", "undefined word: -", "scope > loop-body"},
        {"3 [ :: times [ drop drop \"mine\" ] 1 ] times 2 [ 5 ] times",
         R"(1 1 1 "mine")", "", ""},
        {":: times [ drop drop \"T\" ] 3 [ 1 ] times 1 2 3 clear",
         R"("T" 1 2 3 "T")", "", ""},
        {"'times delw 1 2 clear",
         "1 2 2 [ drop ]", "undefined word: times", "clear"},
        {"'mt 'times getw defw 3 [ _t_n ] mt",
         "3 2 1", "", ""},
        // `next` in an op takes the next token of the library's loop body.
        {":: f [ 2 [ next ] times ] f 7 8 9",
         "", "- expects two numbers", "<eval> > scope > loop-body"},
        {"2 [ 'x ] times 1 \"'\" sym [] cons times",
         "x x", R"(expected token after "'")", "scope > loop-body > i"},
        {":: w [ \"x\" throw ] :: f [ 3 [ w ] times 1 ] f",
         "", "x", "f > scope > loop-body > w"},
        {"3 [ _t_n 2 = if [ \"two\" throw ] [ _t_n ] ] times",
         "3", "two", "scope > loop-body > cond"},
        {"4 [ 3 [ _t_n 2 = if [ \"two\" throw ] [ _t_n ] ] times ] [ \"caught\" ] try depth",
         R"(4 "two" "caught" 3)", "", ""},
        {"\"a\" [ 1 ] times",
         "", "cannot compare incompatible types 0 and 1", "scope > loop-cond"},
        {"3 [ nosuch ] times",
         "", "undefined word: nosuch", "scope > loop-body > i"},
        {":: r [ r 1 ] 1 [ r ] times",
         "", "maximum call depth exceeded (100000)",
         "scope > loop-body > r > r > r > ... 100000 frames ... > r > r > r > r > r"},
        // Code written inside an op closes over the op's scope.
        {"[ 5 6 ] [ drop 0 2 [ _mp_i + ] times ] map",
         "[ 0 2 ]", "", ""},
        {"[ 1 2 ] [ drop 0 2 [ _mp_i _t_n * + ] times ] map",
         "0 0", "undefined word: _t_n", "scope > loop-body > scope > loop-body > i"},
        // lvar binds in the scope current at the time: map's, not times'.
        {"2 [ [ 1 2 ] [ '_t_n 0 lvar ] map ] times",
         "[ 1 2 ]", "", ""},
    });
}

// The op runs once per element with that element pushed, and whatever it leaves builds the result.
// It can also reach below: `100 200 [ 1 2 ] [ + ] map` gives [ 201 102 ], and `[ 1 2 ] [ dup ]
// map` leaves 1 2 under [ 1 2 ]. The cases show _mp_i holding the index from 0, _mp_n the length,
// _mp_r the result so far, _mp_l the list, and _mp_op the op.
TEST(FastPathGuards, Map) {
    // For example, `[ 5 6 7 ] [ drop _mp_i ] map` gives [ 0 1 2 ]. Overwriting _mp_l with [ 9 8 7
    // 6 ] on the first round makes later rounds read 8 and 7, giving [ 1 8 7 ].
    expect_guard_cases({
        {"[ ] [ 1 + ] map [ 5 ] [ 1 + ] map [ 1 2 3 ] [ dup * ] map",
         "[] [ 6 ] [ 1 4 9 ]", "", ""},
        {"[ [ 1 2 ] [ 3 ] [ ] ] [ [ 10 * ] map ] map",
         "[ [ 10 20 ] [ 30 ] [] ]", "", ""},
        {"[ [ 1 2 ] [ 3 ] ] [ 2 [ [ 10 * ] map ] times 0 [ + ] fold ] map",
         "[ 300 300 ]", "", ""},
        {"[ 3 local k [ 1 2 ] [ k * ] map ] scope",
         "[ 3 6 ]", "", ""},
        {":: sq [ dup * ] [ 1 2 3 ] 'sq map [ 1 2 ] \"1 +\" map [ 4 ] 'neg map",
         "[ 1 4 9 ] [ 2 3 ] [ -4 ]", "", ""},
        {"[ 1 2 ] [ _mp_i ] clos map",
         "1", "undefined word: _mp_i", "scope > loop-body > i"},
        {"[ 1 2 ] [ [ _mp_i ] scope ] map [ 1 2 ] [ [ '_mp_i 5 lvar ] scope ] map",
         "1 2 [ 0 1 ] [ 1 2 ]", "", ""},
        {"[ [ 1 2 ] [ dup 'last swap lvar ] map last ] scope [ 1 2 ] [ dup 'l2 swap lvar ] map 'l2 hasw",
         "[ 1 2 ] 2 [ 1 2 ] 0", "", ""},
        {"9 [ 1 2 ] [ drop ] map",
         "", "stack underflow", "scope > loop-body"},
        {"[ 1 2 ] [ dup ] map",
         "1 2 [ 1 2 ]", "", ""},
        {"100 200 [ 1 2 ] [ + ] map",
         "[ 201 102 ]", "", ""},
        {"[ 1 2 ] 'dup map",
         "1 2 [ 1 2 ]", "", ""},
        {"[ 1 2 3 ] [ dup 2 = if [ \"bad\" throw ] [ ] ] map",
         "2", "bad", "scope > loop-body > cond"},
        {"[ 1 ] [ nosuch ] map",
         "1", "undefined word: nosuch", "scope > loop-body > i"},
        {":: f [ [ 1 2 ] [ 0 / ] map 1 ] f",
         "", "division by zero", "f > scope > loop-body > i"},
        {"7 [ [ 1 2 3 ] [ dup 2 = if [ \"two\" throw ] [ ] ] map ] [ \"c\" ] try",
         R"(7 "two" "c")", "", ""},
        // `next` in an op takes the next token of the library's loop body.
        {":: f [ [ 1 2 ] [ next ] map ] f 7 8",
         "1", "expected qpush, got type 3", "<eval> > scope > loop-body"},
        {"[ 1 2 ] [ 'x ] map [ 1 ] \"'\" sym [] cons map",
         "1 2 [ x x ] 1", R"(expected token after "'")", "scope > loop-body > i"},
        {":: inc [ 1 + ] [ 1 2 ] [ inc ] map",
         "[ 2 3 ]", "", ""},
        {":: r [ r 1 ] [ 1 ] [ r ] map",
         "1", "maximum call depth exceeded (100000)",
         "scope > loop-body > r > r > r > ... 100000 frames ... > r > r > r > r > r"},
        {"[ 5 6 7 ] [ drop _mp_i ] map [ 5 6 ] [ drop _mp_n ] map",
         "[ 0 1 2 ] [ 2 2 ]", "", ""},
        {"[ 5 6 ] [ drop _mp_r ] map [ 5 ] [ drop _mp_l ] map [ 5 ] [ drop _mp_op ] map",
         "[ [] [ [] ] ] [ [ 5 ] ] [ [ drop _mp_op ] ]", "", ""},
        {"[ 1 2 3 ] [ '_mp_i _mp_n lvar ] map [ 1 2 3 ] [ '_mp_n 0 lvar ] map",
         "[ 1 ] [ 1 ]", "", ""},
        {"[ 1 2 3 ] [ '_mp_l [ 9 8 7 6 ] lvar ] map [ 1 2 3 ] [ '_mp_op [ 100 + ] lvar ] map",
         "[ 1 8 7 ] [ 1 102 103 ]", "", ""},
        {"[ 1 2 3 ] [ '_mp_r [ 7 ] lvar ] map [ 1 2 ] [ '_mp_op \"10 *\" lvar ] map",
         "[ 7 3 ] [ 1 20 ]", "", ""},
        {"[ 1 2 ] [ '_mp_r delw ] map",
         "1", "undefined word: _mp_r", "scope > loop-body"},
        {"[ 1 2 ] [ '_mp_i delw ] map",
         "", "undefined word: _mp_i", "scope > loop-body"},
        // The inner op closes over the outer map's scope and deletes its local.
        {"[ [ 1 ] [ 2 3 ] ] [ [ '_mp_r delw ] map ] map",
         "[ 1 ]", "undefined word: _mp_r", "scope > loop-body"},
        {"[ 1 2 3 ] [ 'acc hasw if [ acc + ] [ ] dup 'acc swap lvar ] map",
         "[ 1 3 6 ]", "", ""},
        {"[ 1 2 ] [ :: map [ drop drop \"m\" ] 1 + ] map [ 5 ] [ 1 + ] map",
         R"([ 2 3 ] "m")", "", ""},
        // A redefined + counts its calls: map's own counting goes through it.
        {"'cnt 0 defv [ 1 2 3 ] [ :: + [ neg - 'cnt cnt -1 - defv ] 10 + ] map cnt",
         "[ 11 12 13 ] 6", "", ""},
        {"[ 1 2 ] [ :: qpush [ drop drop \"Q\" ] ] map",
         R"("Q")", "", ""},
        // map called last: the scope's frame and its local are gone first.
        {"[ 'qget [ drop drop 0 ] ldef [ 1 2 ] [ 1 + ] map ] scope",
         "[ 2 3 ]", "", ""},
        {"[ 'qget [ drop drop 0 ] ldef [ 1 2 ] [ 1 + ] map then ] scope",
         "[ 1 1 ]", "", ""},
        {"[ 'qpush [ swap drop ] ldef [ 1 2 ] [ 1 + ] map then ] scope",
         "[]", "", ""},
        {"[ 'lvar [ ldef ] ldef [ 1 2 ] [ 1 + ] map then ] scope",
         "1", "", ""},
        {"[ 'i [ drop 0 ] ldef [ 1 2 ] [ 1 + ] map then ] scope",
         "1 2 [ 0 0 ]", "", ""},
        {"[ '< [ drop drop 0 ] ldef [ 1 2 ] [ 1 + ] map then ] scope",
         "[]", "", ""},
        {"[ '+ [ neg - 1 neg - ] ldef [ 1 2 3 4 ] [ 10 * ] map then ] scope",
         "[ 10 30 ]", "", ""},
        {"[ 'swap [ ] ldef [ 1 2 ] [ 1 + ] map then ] scope",
         "[ 1 2 ]", "lvar expects symbol or string word name", "scope > scope"},
        {"[ 'loop [ drop drop ] ldef [ 1 2 ] [ 1 + ] map then ] scope",
         "[]", "", ""},
        {"[ 'qlen [ drop 1 ] ldef [ 1 2 3 ] [ 1 + ] map then ] scope",
         "[ 2 ]", "", ""},
        {"'qpush delw [ 1 ] [ 1 + ] map",
         "2 []", "undefined word: qpush", "scope > loop-body"},
        {"[ 1 2 ] [ '+ delw ] map",
         "0 1", "undefined word: +", "scope > loop-body"},
        {"'mymap 'map getw defw [ 1 2 ] [ 1 + ] mymap",
         "[ 2 3 ]", "", ""},
        {"[ 'lm 'map getw ldef [ 1 2 ] [ 1 + ] lm [ 3 ] [ drop _mp_i ] lm ] scope",
         "[ 2 3 ]", "undefined word: _mp_i", "scope > loop-body > i"},
        {":: map [ drop drop [ 65 ] ] \"abc\" upper [ 1 ] [ 2 ] map",
         R"("A" [ 65 ])", "", ""},
        {"'map delw [ \"a\" upper ] [ ] try",
         R"("undefined word: map")", "", ""},
    });
}

// The predicate's top value decides whether an element is kept. With an empty predicate, elements
// test themselves: 0, [ ] and "" are dropped, while 1, [ 0 ] and "x" stay. _fl_v is the current
// element and _fl_i its index, as `[ 5 6 7 ] [ drop _fl_i 1 = ] filter` giving [ 6 ] shows.
TEST(FastPathGuards, Filter) {
    // Overwriting _fl_r with [ 9 ] on each round keeps cutting the result back. The outcome [ 9 3
    // ] shows that the last element is appended after the third overwrite.
    expect_guard_cases({
        {"[ ] [ 1 ] filter [ 1 2 3 4 ] [ 2 mod 0 = ] filter [ 0 1 [ ] [ 0 ] \"\" \"x\" ] [ ] filter",
         R"([] [ 2 4 ] [ 1 [ 0 ] "x" ])", "", ""},
        {"[ [ 1 2 ] [ 3 ] ] [ [ 1 > ] filter qlen ] filter",
         "[ [ 1 2 ] [ 3 ] ]", "", ""},
        {"[ 2 local k [ 1 2 3 ] [ k = ] filter ] scope",
         "[ 2 ]", "", ""},
        {":: odd [ 2 mod ] [ 1 2 3 ] 'odd filter [ 1 2 ] \"1 =\" filter",
         "[ 1 3 ] [ 1 ]", "", ""},
        {"5 [ 1 2 ] [ drop ] filter",
         "", "stack underflow", "scope > loop-body"},
        {"[ 1 2 3 ] [ dup 2 ] filter",
         "[ 1 2 3 ]", "", ""},
        {"9 [ 1 2 ] [ + ] filter",
         "", "stack underflow", "scope > loop-body > i"},
        {"[ 5 6 7 ] [ drop _fl_i 1 = ] filter [ 5 6 ] [ _fl_v = ] filter",
         "[ 6 ] [ 5 6 ]", "", ""},
        {"[ 1 2 3 ] [ '_fl_v 0 lvar ] filter",
         "[ 0 0 0 ]", "", ""},
        {"[ 1 2 ] [ '_fl_d -1 lvar 7 8 ] filter",
         "", "stack underflow", "scope > loop-body > loop-body"},
        {"[ 1 2 3 ] [ '_fl_r [ 9 ] lvar ] filter [ 1 2 3 ] [ '_fl_i 5 lvar ] filter",
         "[ 9 3 ] [ 1 ]", "", ""},
        {"[ 1 ] [ '_fl_v delw 1 ] filter",
         "", "undefined word: _fl_v", "scope > loop-body > cond"},
        {"[ 1 2 ] [ _fl_q ] filter",
         "1", "undefined word: _fl_q", "scope > loop-body > i"},
        {"[ 1 2 ] [ dup 3 = if [ \"three\" throw ] [ ] ] filter "
         "[ 1 2 3 ] [ dup 3 = if [ \"three\" throw ] [ ] ] filter",
         "[ 1 2 ] 3", "three", "scope > loop-body > cond"},
        {"[ [ 1 2 3 ] [ 3 = if [ \"three\" throw ] [ 1 ] ] filter ] [ \"c\" ] try",
         R"("three" "c")", "", ""},
        // `next` in a predicate takes the next token of the library's loop body.
        {":: f [ [ 1 2 ] [ next ] filter ] f 7 8",
         "1 '", "undefined word: _fl_ok", "<eval> > scope > loop-body"},
        {"[ 'if [ next next drop drop drop ] ldef [ 1 2 ] [ 1 ] filter then ] scope",
         "[]", "", ""},
        {"[ 'depth [ 0 ] ldef [ 1 2 ] [ 1 5 ] filter then ] scope",
         "1 1 2 1 [ 1 2 ]", "", ""},
        {"[ 1 2 ] [ :: filter [ drop drop \"F\" ] 1 ] filter [ 3 ] [ 1 ] filter",
         R"([ 1 2 ] "F")", "", ""},
        {"[ 1 2 3 ] [ :: > [ drop drop 0 ] 1 2 ] filter",
         "1 1 2 1 3 1 [ 1 2 3 ]", "", ""},
        {"[ 1 0 2 ] [ :: if [ next next rot cond ] ] filter",
         "[ 0 ]", "", ""},
        {":: if [ next next rot cond ] [ 1 0 2 ] [ ] filter",
         "[ 0 ]", "", ""},
        {"'if delw [ 1 ] [ 1 ] filter",
         "1", "undefined word: if", "scope > loop-body"},
        {"'myf 'filter getw defw [ 1 2 3 ] [ 2 < ] myf",
         "[ 1 ]", "", ""},
        {":: r [ r 1 ] [ 1 ] [ r ] filter",
         "1", "maximum call depth exceeded (100000)",
         "scope > loop-body > r > r > r > ... 100000 frames ... > r > r > r > r > r"},
    });
}

// The accumulator starts at the given value and the op combines it with each element in turn.
// _fd_i is the index from 0, so `[ 10 20 30 ] 0 [ drop _fd_i + ] fold` gives 0+0+1+2 = 3. _fd_n is
// the length, so `[ 7 8 ] 0 [ drop drop _fd_n ] fold` gives 2.
TEST(FastPathGuards, Fold) {
    // Deleting _fd_n fails in loop-cond, while deleting _fd_op fails in loop-body. This pins which
    // of the library's loop parts reads each local.
    expect_guard_cases({
        {"[ 1 2 3 ] 0 [ + ] fold [ ] 5 [ + ] fold [ 4 ] 1 [ * ] fold",
         "6 5 4", "", ""},
        {"[ [ 1 2 ] [ 3 ] [ ] ] 0 [ 0 [ + ] fold + ] fold",
         "6", "", ""},
        {":: add [ + ] [ 1 2 3 ] 0 'add fold [ 1 2 ] 10 \"-\" fold",
         "6 7", "", ""},
        {"[ 2 local k [ 1 2 3 ] 0 [ k * + ] fold ] scope",
         "12", "", ""},
        {"[ 1 2 ] 0 [ 2dup ] fold",
         "0 1 0 1 2 1 2", "", ""},
        {"[ 1 2 ] 0 [ + + ] fold",
         "", "stack underflow", "scope > loop-body > i"},
        {"[ 1 2 ] 0 [ drop drop ] fold",
         "", "stack underflow", "scope > loop-body > i"},
        {"[ 10 20 30 ] 0 [ drop _fd_i + ] fold [ 7 8 ] 0 [ drop drop _fd_n ] fold",
         "3 2", "", ""},
        {"[ 1 2 3 ] 0 [ + '_fd_i _fd_n lvar ] fold [ 1 2 3 ] 0 [ + '_fd_l [ 100 200 300 ] lvar ] fold",
         "1 501", "", ""},
        {"[ 1 2 3 ] 0 [ + '_fd_op [ * ] lvar ] fold [ 1 2 3 ] 0 [ + '_fd_n 2 lvar ] fold",
         "6 3", "", ""},
        {"[ 1 2 ] 0 [ + '_fd_n delw ] fold",
         "1 1", "undefined word: _fd_n", "scope > loop-cond"},
        {"[ 1 2 ] 0 [ + '_fd_op delw ] fold",
         "1 2", "undefined word: _fd_op", "scope > loop-body"},
        {"[ 'qget [ drop drop 1 ] ldef [ 5 6 ] 0 [ + ] fold then ] scope",
         "2", "", ""},
        {"[ '< [ drop drop 0 ] ldef [ 5 6 ] 0 [ + ] fold then ] scope",
         "0", "", ""},
        {"[ 1 2 ] 0 [ + :: fold [ drop drop drop \"f\" ] ] fold [ 1 ] 0 [ + ] fold",
         R"(3 "f")", "", ""},
        {"'cnt 0 defv [ 1 2 3 ] 0 [ :: + [ neg - 'cnt cnt -1 - defv ] + ] fold cnt",
         "6 6", "", ""},
        {"'+ delw [ 1 ] 0 [ drop ] fold",
         "0 0 1", "undefined word: +", "scope > loop-body"},
        {"'qget delw [ 1 ] 0 [ drop ] fold",
         "0 [ 1 ] 0", "undefined word: qget", "scope > loop-body"},
        {"'mf 'fold getw defw [ 1 2 3 ] 0 [ + ] mf",
         "6", "", ""},
        {":: fold [ drop drop drop \"mine\" ] [ 1 2 ] 0 [ + ] fold",
         R"("mine")", "", ""},
        {"[ 1 2 3 ] 0 [ dup 2 = if [ \"two\" throw ] [ + ] ] fold",
         "1 2", "two", "scope > loop-body > cond"},
        {":: f [ [ 1 \"a\" ] 0 [ + ] fold 1 ] f",
         "", "+ expects numbers, strings, or Q-forms of matching types", "f > scope > loop-body > i"},
        {"8 [ [ 1 2 3 ] 0 [ dup 2 = if [ \"two\" throw ] [ + ] ] fold ] [ \"c\" ] try",
         R"(8 "two" "c")", "", ""},
        // `next` in an op takes the next token of the library's loop body.
        {":: f [ [ 1 2 ] 0 [ drop next ] fold ] f 7 8",
         "0", "+ expects numbers, strings, or Q-forms of matching types",
         "<eval> > scope > loop-body"},
        {":: r [ r 1 ] [ 1 ] 0 [ r ] fold",
         "0 1", "maximum call depth exceeded (100000)",
         "scope > loop-body > r > r > r > ... 100000 frames ... > r > r > r > r > r"},
        {"[ [ 1 2 ] [ 3 ] ] 0 [ 2 [ [ 10 * ] map ] times 0 [ + ] fold + ] fold",
         "600", "", ""},
    });
}

// The condition's top value decides each round, with the same truth rules as if. `'nosuch getw`
// gives None, which ends the loop at once. The three nested loops of two rounds each add 1 to n a
// total of 2 × 2 × 2 = 8 times.
TEST(FastPathGuards, Loop) {
    // In `0 [ dup dup 3 < ] [ 1 + ] loop` the condition leaves an extra copy on every round, so
    // the copies 0 1 2 3 pile up under the final 3.
    expect_guard_cases({
        {"0 [ dup 3 < ] [ 1 + ] loop [ 0 ] [ 1 ] loop",
         "3", "", ""},
        {"0 [ dup 2 < if [ \"yes\" ] [ \"\" ] ] [ 1 + ] loop",
         "2", "", ""},
        {"0 [ dup 2 < if [ [ 0 ] ] [ [ ] ] ] [ 1 + ] loop 0 [ dup 2 < if [ 'x ] [ 0.0 ] ] [ 1 + ] loop",
         "2 2", "", ""},
        {"[ 'nosuch getw ] [ 1 ] loop 5",
         "5", "", ""},
        {"0 [ dup dup 3 < ] [ 1 + ] loop",
         "0 1 2 3 3", "", ""},
        {"[ ] [ ] loop",
         "", "stack underflow", "<eval>"},
        {"1 2 loop",
         "1", "expected loop, got type 0", "<eval>"},
        {"[ 0 [ dup 5 < ] [ 1 + dup 3 = if [ \"three\" throw ] [ ] ] loop ] [ \"caught\" ] try",
         R"("three" "caught")", "", ""},
        {"[ 0 [ dup \"x\" < ] [ 1 + ] loop ] [ ] try depth",
         R"("cannot compare incompatible types 0 and 1" 1)", "", ""},
        {":: f [ 2 [ dup 0 > ] [ 1 - next swap ] loop ] f 7 8 9",
         "7 8 0 9", "", ""},
        {":: f [ [ next ] [ 9 ] loop ] f 1 0 5",
         "9 5", "", ""},
        {"'n 0 defv 0 [ dup 2 < ] [ 0 [ dup 2 < ] [ 0 [ dup 2 < ] [ 'n n 1 + defv 1 + ] loop drop 1 + ] "
         "loop drop 1 + ] loop drop n",
         "8", "", ""},
        {":: w [ 0 [ dup 3 < ] [ 1 + ] loop ] :: v [ 5 w ] v",
         "5 3", "", ""},
        {":: w [ [ 1 ] [ \"x\" throw ] loop ] :: v [ 5 w ] v 1",
         "5", "x", "<eval> > w > loop-body"},
        {":: w [ [ \"x\" throw ] [ ] loop 2 ] :: v [ w 1 ] v",
         "", "x", "v > w > loop-cond"},
        {":: c [ dup 2 < ] :: b [ 1 + ] 0 [ c ] [ b ] loop",
         "2", "", ""},
        {"0 [ dup 2 < ] [ 1 + :: loop [ drop drop \"L\" ] ] loop [ 1 ] [ ] loop",
         R"(2 "L")", "", ""},
        {"[ 0 local k [ k 3 < ] [ k 1 + local k ] loop k ] scope",
         "3", "", ""},
        {"0 [ dup 3 < ] [ 1 + 'k over lvar ] loop k",
         "3 3", "", ""},
        {"'loop delw [ 5 [ 1 ] times ] [ ] try depth",
         R"("undefined word: loop" 1)", "", ""},
        {"[ 'loop [ drop drop \"L\" ] ldef 0 1 range then ] scope",
         "[] 0", "", ""},
        {"0 1 while [ 1 + dup 3 < ]",
         "3", "", ""},
    });
}

// keep, bi and nip are built on dip, so redefining or deleting dip changes them as well. After
// `'dip delw`, nip fails with "undefined word: dip", and a local dip shadows it only inside the
// scope it is defined in.
TEST(FastPathGuards, Dip) {
    // `1 2 3 [ [ 5 * ] dip ] dip` sets aside 3, then 2, and multiplies 1 by 5, giving 5 2 3 after
    // the first case's 11 2.
    expect_guard_cases({
        {"1 2 [ 10 + ] dip 1 2 3 [ [ 5 * ] dip ] dip",
         "11 2 5 2 3", "", ""},
        {"[ 5 [ 'x 7 lvar ] dip x ] scope",
         "5 7", "", ""},
        {"1 2 [ [ \"e\" throw ] dip ] [ ] try",
         R"(1 "e")", "", ""},
        {":: f [ 1 [ next ] dip ] f 7",
         "7 1", "", ""},
        {":: w [ [ 1 ] dip ] 5 w 6 [ ] dip",
         "1 5 6", "", ""},
        {"1 2 dip",
         "1", "expected dip, got type 0", "<eval>"},
        {"[ 1 ] dip",
         "", "stack underflow", "<eval>"},
        {":: f [ 1 [ nosuch ] dip 2 ] f",
         "", "undefined word: nosuch", "f > dip"},
        {":: w [ [ \"x\" throw ] dip ] :: v [ 1 w ] v",
         "", "x", "w > dip"},
        {":: dip [ drop \"D\" ] 1 [ 2 ] dip 3 4 nip",
         R"(1 "D" 3 4 "D")", "", ""},
        {"'dip delw 1 2 nip",
         "1 2 [ drop ]", "undefined word: dip", "nip"},
        {"[ 'dip [ drop ] ldef 1 2 nip then ] scope 1 2 nip",
         "1 2 2", "", ""},
        {"5 [ 1 + ] keep 3 [ 2 * ] [ 3 * ] bi",
         "6 5 6 9", "", ""},
        {"1 2 3 [ [ [ 10 ] dip ] dip ] dip",
         "10 1 2 3", "", ""},
        {"1 2 [ drop ] dip 3 [ 4 5 ] dip 6 7 8 [ drop drop ] dip",
         "2 4 5 3 8", "", ""},
        {"7 [ 1 [ \"x\" throw ] dip ] [ ] try",
         R"(7 "x")", "", ""},
    });
}

// Iteration words without a fast path of their own keep their locals in
// scopes the same way and call the words above.
TEST(FastPathGuards, OtherIterators) {
    // any on an empty list gives 0 and all on an empty list gives 1, as the last two values of the
    // first case show. Redefining not as a local changes the result of any, as the pinned 0 shows.
    expect_guard_cases({
        {"[ 1 2 3 ] [ 2 > ] any [ 1 2 3 ] [ 0 > ] all [ ] [ 1 ] any [ ] [ 0 ] all",
         "1 1 0 1", "", ""},
        {"[ 1 2 3 ] [ drop '_an_res 1 lvar 0 ] any [ 1 2 ] [ drop _al_i 1 < ] all",
         "1 0", "", ""},
        {"[ 'not [ ] ldef [ 1 2 ] [ 0 ] any then ] scope",
         "0", "", ""},
        {"[ drop _qf_i ] [ 1 2 ] qfor [ '_qf_i 5 lvar ] [ 1 2 3 ] qfor",
         "0 1 1", "", ""},
        {"0 5 range [ 1 + ] map [ 2 mod ] filter 0 [ + ] fold",
         "9", "", ""},
    });
}

// Recursion through nested runs stops where the native stack runs short,
// which depends on the build; only the message and the outer frames are
// fixed.
TEST(FastPathGuards, NestedRunDepth) {
    // Pairs a source with only the leading frames of its expected call stack. The full depth is
    // not fixed, so the deeper frames are never compared.
    struct DepthCase {
        std::string source;
        // In the first and third cases r is the last token of the code run by dip or loop. Those
        // frames are therefore gone and only r repeats. The trailing 1 and 2 in the second case
        // keep <eval> and the dip frames alternating with r.
        std::vector<std::string> outer;  // the first frames of the call stack
    };
    const std::vector<DepthCase> cases = {
        // The code run by dip and loop calls r last, which ends its frame.
        {":: r [ 0 [ r ] dip ] r", {"r", "r", "r", "r"}},
        {":: r [ 0 [ r 1 ] dip ] r 2", {"<eval>", "r", "dip", "r", "dip"}},
        {":: r [ [ 1 ] [ r ] loop 1 ] r", {"r", "r", "r", "r"}},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.source);
        // Both runs are needed separately here, because their traces may differ in length and so
        // cannot be compared whole.
        const auto [fast, slow] = run_both_ways(c.source);
        // Both runs must end with the language's depth error rather than any other failure, and
        // the slow run's message must equal the fast one's.
        EXPECT_EQ(fast.error, "maximum call depth exceeded (100000)");
        EXPECT_EQ(slow.error, fast.error);
        // These bounds come before the slices below, since begin() + outer.size() must not pass
        // end(). ASSERT stops this case's remaining checks if the trace is shorter.
        ASSERT_GE(fast.trace.size(), c.outer.size());
        ASSERT_GE(slow.trace.size(), c.outer.size());
        // Copies only the first outer.size() frames of each trace into a vector, so they can be
        // compared with the pinned outermost frames.
        EXPECT_EQ(std::vector<std::string>(fast.trace.begin(), fast.trace.begin() + c.outer.size()), c.outer);
        EXPECT_EQ(std::vector<std::string>(slow.trace.begin(), slow.trace.begin() + c.outer.size()), c.outer);
    }
}

}  // namespace
}  // namespace vesk
