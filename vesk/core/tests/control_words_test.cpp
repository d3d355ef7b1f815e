// Control, reflection and definition words: running code by frame and by
// nested loop, tail calls, the depth limits, errors and `try`, tokens taken
// with `next` and `'`, closures, scopes and the dictionary words.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vesk/core/vm.h"
#include "vesk/core/tests/vm_harness.h"
#include "vesk/core/word_name.h"
#include "vesk/core/words.h"

namespace vesk {
namespace {

using testing::run_vesk;

using vesk::testing::Case;
using vesk::testing::expect_cases;

const char* const kDepthError = "maximum call depth exceeded (100000)";

TEST(ControlWords, IAndCond) {
    expect_cases({
        {"[ 1 2 ] i", "1 2", ""},
        {"[ ] i", "", ""},
        {"\"1 2 +\" i", "3", ""},
        {"\"\" i", "", ""},
        {"3 'dup i", "3 3", ""},
        {"'v 9 defv 'v i", "9", ""},
        {":: w [ 1 2 ] 'w i", "1 2", ""},
        {"5 i", "", "i expects Q-form, string, or symbol"},
        {"\"nosuch\" getw i", "", "i expects Q-form, string, or symbol"},
        {"'nosuch i", "", "undefined word: nosuch"},
        {"\"[\" i", "", "Syntax error [<eval>:1:1]: unbalanced brackets (unclosed '[')"},
        {"i", "", "stack underflow"},
        {"[ 1 ] [ 2 ] 0 cond", "1", ""},
        {"[ 1 ] [ 2 ] 1 cond", "2", ""},
        {"10 20 1 cond", "20", ""},
        {"10 20 0 cond", "10", ""},
        {"\"x\" [ 2 ] 0 cond", "\"x\"", ""},
        {"[ 1 ] [ 2 ] \"\" cond", "1", ""},
        {"3 'drop 'dup 1 cond", "3 3", ""},
        {"'v 9 defv 0 'v 1 cond", "9", ""},
        {"[ 1 ] 'nosuch 1 cond", "", "undefined word: nosuch"},
        {"'nosuch 5 1 cond", "5", ""},
        {"1 2 cond", "", "stack underflow"},
        // `i` and `cond` reached through a symbol behave as if called.
        {"[ 9 ] 0 'i 1 cond", "9", ""},
        {"[ 1 ] [ 2 ] 1 'cond i", "2", ""},
        {"\"x\" 5 1 'cond i", "5", ""},
        {"'i i", "", "stack underflow"},
    });
}

TEST(ControlWords, LoopAndDip) {
    expect_cases({
        {"[ 0 ] [ ] loop", "", ""},
        {"3 [ dup ] [ 1 - ] loop", "0", ""},
        {"[ ] [ ] loop", "", "stack underflow"},
        {"0 [ ] [ ] loop", "", ""},
        {"[ ] 5 loop", "[]", "expected loop, got type 0"},
        {"5 [ ] loop", "", "expected loop, got type 0"},
        {"3 5 [ 1 + ] dip", "4 5", ""},
        {"1 2 [ \"e\" throw ] dip", "1", "e"},
        {"5 dip", "", "expected dip, got type 0"},
        {"[ ] dip", "", "stack underflow"},
    });
}

TEST(ControlWords, TryAndThrow) {
    expect_cases({
        {"[ 1 2 3 \"e\" throw ] [ ] try", "\"e\"", ""},
        {"7 8 [ drop drop \"e\" throw ] [ ] try", "\"e\"", ""},
        {"1 [ 2 3 \"e\" throw ] [ depth ] try", "1 \"e\" 2", ""},
        {"[ 1 0 / ] [ ] try", "\"division by zero\"", ""},
        {"[ nosuch ] [ ] try", "\"undefined word: nosuch\"", ""},
        {"[ \"]\" i ] [ ] try", "\"Syntax error [<eval>:1:1]: unexpected ']'\"", ""},
        {"[ [ \"inner\" throw ] [ \"caught \" swap + throw ] try ] [ ] try", "\"caught inner\"", ""},
        {"[ 1 2 ] [ 99 ] try", "1 2", ""},
        {"[ \"a\" throw ] [ \"b\" throw ] try", "\"a\"", "b"},
        {"[ ] 5 try", "[]", "expected try, got type 0"},
        {"5 [ ] try", "", "expected try, got type 0"},
        {"'x [ ] try", "", "expected try, got type 3"},
        {"[ ] 'x try", "[]", "expected try, got type 3"},
        // throw gives the display form of any value.
        {"[ 42 throw ] [ ] try", "\"42\"", ""},
        {"[ 2.0 throw ] [ ] try", "\"2.0\"", ""},
        {"[ 'foo throw ] [ ] try", "\"foo\"", ""},
        {"[ [ 1 \"a\" ] throw ] [ ] try", "\"[ 1 \\\"a\\\" ]\"", ""},
        {"[ \"nosuch\" getw throw ] [ ] try", "\"None\"", ""},
        {"[ [ ] throw ] [ ] try", "\"[]\"", ""},
        {"42 throw", "", "42"},
        {"throw", "", "stack underflow"},
    });
}

TEST(ControlWords, TryRestoresEnvironment) {
    expect_cases({
        {"[ [ 'y 1 lvar \"boom\" throw ] scope ] [ ] try 'y hasw", "\"boom\" 0", ""},
        // The handler runs in the environment current when try began.
        {"[ 'z 1 lvar [ [ 'w 2 lvar \"e\" throw ] scope ] [ drop z 'w hasw ] try ] scope", "1 0", ""},
        {"[ 'z 1 lvar [ [ 'w 2 lvar \"e\" throw ] scope ] [ drop ] try 'z hasw ] scope 'z hasw", "1 0", ""},
        // A closure body that fails inside try: its environment does not
        // leak, and what it pushed is cut back.
        {"[ 'q 3 lvar [ q \"x\" throw ] ] scope [ ] try 'q hasw", "\"x\" 0", ""},
        {"[ 'z 1 lvar [ [ 1 ] [ [ 'w 2 lvar \"e\" throw ] scope ] loop ] [ drop z 'w hasw ] try ] scope",
         "1 0", ""},
        {"[ 'z 1 lvar [ 1 ] [ 5 [ 'w 2 lvar \"e\" throw ] dip ] loop ] scope", "", "e"},
        {"[ [ 'z 1 lvar [ 1 ] [ [ \"e\" throw ] scope ] loop ] scope ] [ drop 'z hasw ] try", "0", ""},
    });
}

TEST(ControlWords, QuoteAndNext) {
    expect_cases({
        {"'dup", "dup", ""},
        {"'[ 1 2 ]", "[ 1 2 ]", ""},
        {"'''x", "' x", ""},
        {"'\"s\"", "\"s\"", ""},
        // `'` reached through `i` on its symbol reads the running frame.
        {"\"'\" sym i 5", "5", ""},
        {"\"'\" sym i", "", "expected token after \"'\""},
        {"\"'\" sym [ ] cons i", "", "expected token after \"'\""},
        // next reads the caller's frame, else the running one, else None.
        {":: a [ next ] :: b [ a 7 ] b 5", "7 5", ""},
        {":: a [ next ] :: b [ a ] b 5", "5", ""},
        {":: a [ next ] a", "None", ""},
        {"[ next 5 ] i 6", "6 5", ""},
        {"[ next 5 ] i", "5", ""},
        {"[ next ] i", "None", ""},
        {":: a [ next next ] a x", "x None", ""},
    });
}

TEST(ControlWords, QuoteAndNextWithoutFrames) {
    VM vm;
    try {
        w_quote(vm);
        ADD_FAILURE() << "no error";
    } catch (const VeskError& e) {
        EXPECT_EQ(e.message, "unexpected end of token stream");
    }
    EXPECT_TRUE(vm.stack.empty());
    w_next(vm);
    ASSERT_EQ(vm.stack.size(), 1u);
    EXPECT_EQ(repr_value(vm.stack.back()), "None");
}

TEST(ReflectionWords, TypeSymParseTextNumbers) {
    expect_cases({
        {"\"s\" type", "\"s\" 1", ""},
        {"3.5 type", "3.5 0", ""},
        {"3 type", "3 0", ""},
        {"[ ] type", "[] 2", ""},
        {"'x type", "x 3", ""},
        {"\"nosuch\" getw type", "None 6", ""},
        {"type", "", "stack underflow"},
        {"\"a b\" sym repr", "\"a b\"", ""},
        {"\"\" sym repr", "\"\"", ""},
        {"'x sym", "x", ""},
        {"5 sym", "", "sym expects string or symbol"},
        {"\"1 [ a \\\"s\\\" ]\" parse", "[ 1 [ a \"s\" ] ]", ""},
        {"\"\" parse", "[]", ""},
        {"5 parse", "", "expected parse, got type 0"},
        {"\"[\" parse", "", "Syntax error [<parse>:1:1]: unbalanced brackets (unclosed '[')"},
        {"\"a\" tostr", "\"a\"", ""},
        {"'foo tostr", "\"foo\"", ""},
        {"[ \"hi\" ] tostr", "\"[ \\\"hi\\\" ]\"", ""},
        {"2.0 tostr", "\"2.0\"", ""},
        {"\"a\" repr", "\"\\\"a\\\"\"", ""},
        {"'foo repr", "\"foo\"", ""},
        {"\"0x10\" tonum", "16", ""},
        {"\" 42 \" tonum", "42", ""},
        {"\"2.5\" tonum", "2.5", ""},
        {"\"abc\" tonum", "None", ""},
        {"\"\" tonum", "None", ""},
        {"[ ] tonum", "None", ""},
        {"'x tonum", "None", ""},
        {"7 tonum", "7", ""},
        {"2.5 tonum", "2.5", ""},
    });
}

TEST(DefinitionWords, DefineAndLookUp) {
    expect_cases({
        {"\"x\" 5 defv x 'x 6 defv x", "5 6", ""},
        {"5 5 defv", "", "defv expects symbol or string word name"},
        {"5 [ ] defw", "", "defw expects symbol or string word name"},
        {"[ ] 1 ldef", "", "ldef expects symbol or string word name"},
        {"2.5 1 lvar", "", "lvar expects symbol or string word name"},
        {"'a 5 defw a", "5", ""},
        {"'a [ 1 ] defv a", "[ 1 ]", ""},
        {"'a [ 1 ] defw a", "1", ""},
        {"'f [ 7 ] ldef f", "7", ""},
        {"'dup [ 42 ] defw 1 dup", "1 42", ""},
        {"'dup getw", "dup", ""},
        {"\"nosuch\" getw", "None", ""},
        {":: w [ 1 2 ] 'w getw", "[ 1 2 ]", ""},
        {"'x 5 defv \"x\" getw", "5", ""},
        {"'dup hasw \"nosuch\" hasw", "1 0", ""},
        {"5 hasw", "", "hasw expects symbol or string word name"},
        {"5 getw", "", "getw expects symbol or string word name"},
        {"[ ] delw", "", "delw expects symbol or string word name"},
        {"'nothere delw depth", "0", ""},
        {"'dup delw 'dup hasw", "0", ""},
        {"'dup delw 1 dup", "1", "undefined word: dup"},
    });
}

TEST(DefinitionWords, ScopesAndDelw) {
    expect_cases({
        {"[ 'x 5 lvar x ] scope 'x hasw", "5 0", ""},
        {"'x 1 defv [ 'x 5 lvar x ] scope x", "5 1", ""},
        {"[ 'f [ 1 ] ldef f ] scope 'f hasw", "1 0", ""},
        // delw removes the nearest binding only, revealing the outer one.
        {"'x 1 defv [ 'x 2 lvar x 'x delw x 'x delw 'x hasw ] scope", "2 1 0", ""},
        {"'x 1 defv [ 'x delw ] scope 'x hasw", "0", ""},
        {"[ 'x 5 defv ] scope x", "5", ""},
        {"[ 1 2 ] scope", "1 2", ""},
        {"1 scope", "", "expected scope, got type 0"},
        // scope ignores the closure environment of its Q-form.
        {"[ 'x 1 lvar [ 'x hasw ] ] scope scope", "0", ""},
        {"[ 'x 1 lvar [ 'x 2 lvar ] ] scope scope 'x hasw", "0", ""},
    });
}

// A scope's own words and Q-forms do not keep the scope alive through its
// dictionary, yet still see it for as long as anything can run them.
TEST(DefinitionWords, ScopeOwnDefinitionsSeeTheirScope) {
    expect_cases({
        {"[ 5 'x swap lvar 'f [ x ] ldef 'f getw ] scope i", "5", ""},
        {"[ 'x 7 lvar 'g [ x ] lvar g i ] scope", "7", ""},
        {"[ 'x 7 lvar 'g [ x 1 + ] lvar 'g getw ] scope i", "8", ""},
        {"[ 'f [ 1 ] ldef [ f ] clos ] scope i", "1", ""},
        {"[ 'n 3 lvar 'c [ [ ] [ n 'n n 1 - lvar c ] n 0 < 0= cond ] ldef c ] scope", "3 2 1 0", ""},
        {"[ 'f [ 2 ] ldef [ 'f [ 3 ] ldef f ] scope f ] scope", "3 2", ""},
        {"[ 'f [ 4 ] ldef 'f getw ] scope 'h swap defw h", "4", ""},
        {"[ 'f [ 1 ] ldef 'f 'f getw defw ] scope f", "1", ""},
    });
}

TEST(DefinitionWords, Closures) {
    expect_cases({
        {":: mk [ [ 'n swap lvar [ n ] ] scope ] 5 mk 6 mk i swap i", "6 5", ""},
        {"[ 'x 3 lvar [ x ] ] scope i 'x hasw", "3 0", ""},
        // Q-forms made at run time are not literals: only clos binds them.
        {"'x 1 defv [ 'x 2 lvar \"x\" parse ] scope i", "1", ""},
        {"'x 1 defv [ 'x 2 lvar \"x\" parse clos ] scope i", "2", ""},
        {"[ 'x 2 lvar [ x ] ] scope clos i", "", "undefined word: x"},
        {"1 clos", "", "expected clos, got type 0"},
        // ldef binds an environment-less body; defw keeps it unbound.
        {"[ 'g \"x\" parse ldef 'x 4 lvar 'g getw ] scope i", "4", ""},
        {"[ 'g2 \"x\" parse defw 'x 4 lvar ] scope g2", "", "undefined word: x"},
        {"[ 'g3 [ x ] defw 'x 4 lvar ] scope g3", "4", ""},
        // A global word sees the locals of whoever runs it, unless it is
        // the last token: the scope's frame is gone by the time it runs.
        {":: show [ x ] 'x 1 defv [ 'x 2 lvar show 0 drop ] scope", "2", ""},
        {":: show [ x ] 'x 1 defv [ 'x 2 lvar show ] scope", "1", ""},
        // Called last in a closure body, it runs after the closure's frame
        // has gone, in the environment from before the closure.
        {":: show [ x ] 'x 1 defv [ 'x 2 lvar [ show ] ] scope i", "1", ""},
        {":: show [ x ] 'x 1 defv [ 'x 2 lvar [ show 0 drop ] ] scope i", "2", ""},
        {":: show [ x ] 'x 1 defv [ 'x 2 lvar [ 'show i ] ] scope i", "1", ""},
    });
}

TEST(DefinitionWords, WordNameArg) {
    EXPECT_EQ(word_name_arg(Value(Symbol("abc")), "use"), "abc");
    EXPECT_EQ(word_name_arg(Value(std::string("a b")), "use"), "a b");
    for (const Value& bad : {Value(int64_t{1}), Value(1.5), Value(Nil{}), Value(QForm{})}) {
        try {
            word_name_arg(bad, "dlsym");
            ADD_FAILURE() << "no error";
        } catch (const VeskError& e) {
            EXPECT_EQ(e.message, "dlsym expects symbol or string word name");
            EXPECT_TRUE(e.trace.empty());
        }
    }
}

TEST(TailCalls, MillionRoundsInConstantFrameDepth) {
    expect_cases({
        // cond choosing a Q-form, last in the word.
        {":: d [ 1 - [ d ] [ ] 2 pick 0= cond ] 1000000 d", "0", ""},
        // cond on the word's own symbol.
        {":: d [ 1 - 'd 'dup 2 pick 0= cond ] 100000 d", "0 0", ""},
        // i on a symbol and i on source text.
        {":: d [ 1 - \"d\" \"dup\" 2 pick 0= cond sym i ] 100000 d", "0 0", ""},
        {":: d [ 1 - \"d\" \"\" 2 pick 0= cond i ] 100000 d", "0", ""},
    });
}

TEST(TailCalls, FrameLimitAndCallStack) {
    const auto r = run_vesk(":: deep [ deep 1 ] deep");
    EXPECT_EQ(r.error, kDepthError);
    ASSERT_EQ(r.trace.size(), 100000u);
    EXPECT_EQ(r.trace.front(), "deep");  // the <eval> frame went by tail call
    EXPECT_EQ(r.trace.back(), "deep");

    const auto r2 = run_vesk(":: deep [ deep 1 ] deep 2");
    EXPECT_EQ(r2.error, kDepthError);
    ASSERT_EQ(r2.trace.size(), 100000u);
    EXPECT_EQ(r2.trace.front(), "<eval>");

    expect_cases({
        {"[ :: deep [ deep 1 ] deep ] [ ] try depth", "\"maximum call depth exceeded (100000)\" 1", ""},
    });
}

TEST(TailCalls, CallStackNames) {
    struct TraceCase {
        const char* source;
        std::vector<std::string> trace;
    };
    const std::vector<TraceCase> cases = {
        {":: c [ \"x\" throw ] :: b [ c 1 ] :: a [ b 1 ] a 1", {"<eval>", "a", "b", "c"}},
        {":: c [ \"x\" throw ] :: b [ c ] :: a [ b 1 ] a 1", {"<eval>", "a", "c"}},
        {"[ \"x\" throw ] i 1", {"<eval>", "i"}},
        {"\"\\\"x\\\" throw\" i 1", {"<eval>", "<eval>"}},
        {"0 [ \"x\" throw ] 1 cond 1", {"<eval>", "cond"}},
        {":: w [ \"x\" throw ] 'w i 1", {"<eval>", "w"}},
        {":: w [ \"x\" throw ] 0 'w 1 cond 1", {"<eval>", "w"}},
        {"[ \"x\" throw ] scope 1", {"<eval>", "scope"}},
        {"[ 1 ] [ \"x\" throw ] loop 1", {"<eval>", "loop-body"}},
        {"[ \"x\" throw ] [ ] loop 1", {"<eval>", "loop-cond"}},
        {"1 [ \"x\" throw ] dip 1", {"<eval>", "dip"}},
        {"[ \"a\" throw ] [ \"x\" throw ] try 1", {"<eval>", "catch"}},
        {"[ [ \"x\" throw ] [ ] try ] i 1", {}},
        // Errors leaving nested runs: each run's frames, outermost first.
        {":: h [ \"x\" throw ] :: g [ [ h 1 ] [ throw ] try 1 ] g 1", {"<eval>", "g", "catch"}},
        {"[ \"a\" throw ] [ drop [ \"b\" throw ] [ drop :: k [ \"x\" throw 1 ] k 1 ] try 1 ] try 1",
         {"<eval>", "catch", "catch", "k"}},
        {":: k [ \"x\" throw 1 ] :: j [ [ 1 ] [ 2 ] [ k 1 ] loop 1 ] [ \"a\" throw ] [ drop j 1 ] try 1",
         {"<eval>", "catch", "j", "loop-body", "k"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const auto r = run_vesk(c.source);
        if (c.trace.empty()) {
            EXPECT_EQ(r.error, "");
        } else {
            EXPECT_EQ(r.error, "x");
        }
        EXPECT_EQ(r.trace, c.trace);
    }
}

// Nested run loops nest the native stack; the bound on them must end deep
// recursion through loop, dip and try with the language error, never a crash.
TEST(NativeDepth, NestedRunWordsEndWithTheDepthError) {
    expect_cases({
        {"\"r\" [ 0 [ r ] dip ] defw r", "", kDepthError},
        {":: r [ 0 [ r ] dip ] r", "", kDepthError},
        {":: r [ [ r ] [ 1 ] loop ] r", "", kDepthError},
        {":: r [ [ 1 ] [ r ] loop ] r", "", kDepthError},
        {"[ \"r\" [ 0 [ r ] dip ] defw r ] [ ] try depth", "\"maximum call depth exceeded (100000)\" 1", ""},
        {"[ :: r [ [ r ] [ 1 ] loop ] r ] [ ] try depth", "\"maximum call depth exceeded (100000)\" 1", ""},
    });
    // As written without the 0, each level uses up one value of the stack.
    const auto filled = run_vesk("0 200000 [ dup ] [ 1 - dup ] loop \"r\" [ [ r ] dip ] defw r");
    EXPECT_EQ(filled.error, kDepthError);
    EXPECT_EQ(run_vesk("\"r\" [ [ r ] dip ] defw r").error, "stack underflow");

    // try at every level: the innermost ones catch the error and run their
    // handlers; whatever the levels, only the message is left behind.
    const auto r = run_vesk(":: r [ [ r ] [ ] try ] r");
    EXPECT_EQ(r.error, "");
    ASSERT_FALSE(r.stack.empty());
    for (const auto& s : r.stack) EXPECT_EQ(s, "\"maximum call depth exceeded (100000)\"");
}

// A symbol naming `i` or `cond` is followed without a native call, so a
// stack full of them is no deeper for the native stack than one.
TEST(NativeDepth, ChainsOfIAndCondSymbolsDoNotRecurse) {
    expect_cases({
        {"[ 42 ] 150000 [ dup ] [ 'i swap 1 - ] loop drop i", "42", ""},
        {"0 [ 42 ] 1 150000 [ dup ] [ 0 'cond 1 3 roll 1 - ] loop drop cond", "42", ""},
        {"150000 [ dup ] [ 'i swap 1 - ] loop drop i", "", "stack underflow"},
    });
}

}  // namespace
}  // namespace vesk
