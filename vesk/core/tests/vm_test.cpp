// The VM record and the evaluator: stack, dictionary, frames, tail calls,
// closures and recorded call stacks.
#include <gtest/gtest.h>

#include "vesk/core/embedded_scripts.h"
#include "vesk/core/vm.h"
#include "vesk/core/tests/vm_harness.h"

namespace vesk {
namespace {

using testing::run_vesk;

// Exercises the VM record directly and through run_vesk: stack underflow, definitions shadowed in
// a child environment and deleted innermost first, and the stack words over a parameter table. It
// also covers recorded call stacks, the call-depth bound, which kinds eval_value accepts, symbols
// run from outside any run loop, and the release of a million chained closures. Each test builds
// its own VM, so nothing carries over between them.
TEST(VmStack, PopAndPeekUnderflow) {
    VM vm;
    EXPECT_THROW(vm.pop(), VeskError);
    EXPECT_THROW(vm.peek(0), VeskError);
    vm.push(int64_t{1});
    vm.push(int64_t{2});
    // peek counts from the top: with 1 and 2 pushed, peek(1) is 1 and peek(2) is past the bottom.
    EXPECT_THROW(vm.peek(2), VeskError);
    EXPECT_EQ(repr_value(vm.peek(1)), "1");
    try {
        vm.peek(5);
    } catch (const VeskError& e) {
        EXPECT_EQ(e.message, "stack underflow");
    }
}

TEST(VmDictionary, ShadowingAndDeletion) {
    VM vm;
    vm.define("x", int64_t{1}, false, false);
    // A child of the global environment lets the second x shadow the first.
    vm.current_env = vm.make_env(vm.global_env);
    vm.define("x", int64_t{2}, false, true);
    EXPECT_EQ(repr_value(vm.find_word("x")->value), "2");
    // The shadowed name is listed once.
    EXPECT_EQ(vm.word_names(), std::vector<std::string>{"x"});
    // Each deletion removes the innermost binding: the first uncovers 1, the second removes the
    // global one, and the third finds nothing.
    EXPECT_TRUE(vm.delete_word("x"));
    EXPECT_EQ(repr_value(vm.find_word("x")->value), "1");
    EXPECT_TRUE(vm.delete_word("x"));
    EXPECT_FALSE(vm.delete_word("x"));
    EXPECT_FALSE(vm.has_word("x"));
}

TEST(VmDictionary, FreshVmKnowsNoWords) {
    // A bare VM has no words until a library is loaded into it.
    VM vm;
    EXPECT_FALSE(vm.has_word("dup"));
    EXPECT_TRUE(vm.word_names().empty());
}

TEST(VmDictionary, LocalDefinitionAtTopLevelBindsGlobalEnv) {
    VM vm;
    vm.define("w", QForm::from_vector({Symbol("dup")}), true, true);
    const Word* w = vm.find_word("w");
    ASSERT_NE(w, nullptr);
    // A Q-form defined at top level gets the global environment attached.
    EXPECT_EQ(get<QForm>(w->value).env, vm.global_env);
}

struct StackCase {
    const char* source;
    const char* stack;
    const char* error;
};

class StackWords : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackWords, Run) {
    const auto& c = GetParam();
    auto r = run_vesk(c.source);
    EXPECT_EQ(r.joined(), c.stack) << c.source;
    EXPECT_EQ(r.error, c.error) << c.source;
}

// pick copies the item n below the top, and a fractional index truncates (1.9 picks 2). roll n
// moves that item to the top, and 0 roll changes nothing. A failing index is still consumed, so
// the stack shows only 1 2 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, StackWords,
    ::testing::Values(StackCase{"1 2 3 depth", "1 2 3 3", ""}, StackCase{"depth", "0", ""},
                      StackCase{"1 2 3 2 pick", "1 2 3 1", ""},
                      StackCase{"1 2 3 3 pick", "1 2 3", "pick index out of range"},
                      StackCase{"1 2 3 -1 pick", "1 2 3", "pick index out of range"},
                      StackCase{"1 2 3 1.9 pick", "1 2 3 2", ""},
                      StackCase{"1 2 3 \"x\" pick", "1 2 3", "expected pick, got type 1"},
                      StackCase{"1 2 3 1e300 roll", "1 2 3", "numeric overflow converting to integer in roll"},
                      StackCase{"1 2 3 2 roll", "2 3 1", ""}, StackCase{"1 2 3 0 roll", "1 2 3", ""},
                      StackCase{"1 2 3 1 roll", "1 3 2", ""},
                      StackCase{"1 2 3 3 roll", "1 2 3", "roll index out of range"},
                      StackCase{"5 swap", "", "stack underflow"}, StackCase{"drop", "", "stack underflow"},
                      StackCase{"dup", "", "stack underflow"}, StackCase{"[ 1 2 ] dup", "[ 1 2 ] [ 1 2 ]", ""}));

TEST(Evaluator, UndefinedWordRecordsCallStack) {
    auto r = run_vesk(":: inner [ nosuch ] :: outer [ inner 1 ] outer 1");
    EXPECT_EQ(r.error, "undefined word: nosuch");
    // The trace runs outermost first: the source, then outer, then inner, where the undefined word
    // was met.
    EXPECT_EQ(r.trace, (std::vector<std::string>{"<eval>", "outer", "inner"}));
}

TEST(Evaluator, FormatErrorPrintsInnermostFirst) {
    VeskError e("undefined word: foo", {"<eval>", "bar"});
    EXPECT_EQ(format_error(e), "undefined word: foo\nCall stack:\n  in bar\n  in <eval>");
    EXPECT_EQ(format_error(VeskError("plain")), "plain");
}

TEST(Evaluator, DeepNestedRunLoopsFailCleanly) {
    // Each round nests a native run loop (dip); the bound must come before
    // the native stack runs out.
    auto r = run_vesk(":: r [ 0 [ r ] dip ] r");
    // The error must carry the bound in its text, with no native stack overflow first.
    EXPECT_EQ(r.error, "maximum call depth exceeded (100000)");
}

TEST(Evaluator, EvalValueKinds) {
    VM vm;
    vm.load_stdlib("");
    // A string is read as source and run, pushing 1 and 2.
    vm.eval_value(Value(std::string("1 2")));
    EXPECT_EQ(vm.stack.size(), 2u);
    try {
        // An int is rejected, since only Q-forms, strings and symbols can be evaluated.
        vm.eval_value(Value(int64_t{3}));
        FAIL();
    } catch (const VeskError& e) {
        EXPECT_EQ(e.message, "eval expects Q-form, string, or symbol");
    }
}

TEST(Evaluator, QuoteTokenAtEndOfFrame) {
    VM vm;
    // With no frame running there is no token to quote, while next_token just yields None.
    EXPECT_THROW(vm.quote_token(), VeskError);
    EXPECT_EQ(repr_value(vm.next_token()), "None");
}

// A symbol evaluated from outside any run loop (a callback) takes the one
// call path and runs what it starts to completion, whatever the word: `i`,
// `cond` and `scope` as much as `loop`, `dip` and defined words.
TEST(VmEval, SymbolsRunToCompletion) {
    struct Case {
        const char* setup;
        const char* word;
        const char* stack;
        const char* error;
    };
    const Case cases[] = {
        {"[ 1 2 + ]", "i", "3", ""},
        {"[ 4 ] [ 5 ] 0", "cond", "4", ""},
        {"[ 'x 6 lvar x x * ]", "scope", "36", ""},
        {"7 [ 1 ]", "dip", "1 7", ""},
        {":: twice [ dup + ] 8", "twice", "16", ""},
        {"0 [ dup 3 < ] [ 1 + ]", "loop", "3", ""},
        {"[ \"no\" throw ]", "i", "", "no"},
        {"", "nosuch", "", "undefined word: nosuch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + " / " + c.word);
        VM vm;
        vm.load_stdlib("");
        vm.eval_source(c.setup, "<eval>");
        std::string error;
        try {
            vm.eval_value(Symbol(c.word));
        } catch (const VeskError& e) {
            error = e.message;
        }
        EXPECT_EQ(error, c.error);
        // Whether the word finished or threw, no frame is left behind.
        EXPECT_TRUE(vm.frames.empty());
        testing::RunResult result;
        for (const Value& v : vm.stack) result.stack.push_back(repr_value(v));
        EXPECT_EQ(result.joined(), c.stack);
    }
}

// Each link closes over the scope that holds the one before: a million of
// them die one by one, with values nested beneath and around the chain
// deeper than a recursive destructor could go.
TEST(VmScopes, LongChainOfClosuresDies) {
    const std::string deep = "100000 [ [ ] cons ] times ";
    const std::string chain = "1000000 [ [ c local p  [ p ] var c ] scope ] times ";
    // One nested Q-form 100000 deep goes into c, then a million closures each capture the previous
    // c. Then another deep nest replaces the chain, and finally 0 replaces that, so every
    // structure is released in the course of the run.
    const std::string source = "[ ] " + deep + "var c  " + chain + "c " + deep + "var c  c qlen  0 var c";
    // The embedded library text is loaded for the words the source uses.
    const auto r = run_vesk(source, std::string(stdlib_source()));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.joined(), "1");
}

}  // namespace
}  // namespace vesk
