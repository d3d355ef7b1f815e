// The run loop takes fast paths for calls of the library's `if` and of its
// small stack words. Every case here runs twice, once through the fast paths
// and once with those words redefined to identical bodies of their own
// (which no fast path recognises), and both runs must leave the same stack,
// error and call stack.
#include <gtest/gtest.h>

#include <string>

#include "vesk/core/builtins.h"
#include "vesk/core/embedded_scripts.h"
#include "vesk/core/vm.h"
#include "vesk/core/tests/library_copies.h"
#include "vesk/core/tests/vm_harness.h"

namespace vesk {
namespace {

using testing::expect_same_both_ways;
using testing::RunResult;
using testing::run_vesk;

TEST(LibraryFastPaths, BehaveAsTheLibraryWords) {
    const char* cases[] = {
        "1 if [ 2 ] [ 3 ]",
        "1 if [ ] [ 3 ] 0 if [ 2 ] [ ] 5",
        ":: f [ 0 if [ 1 ] [ ] ] :: g [ f 2 ] g [ 1 if [ ] [ ] nosuch ] i",
        "0 if [ 2 ] [ 3 ] 4",
        "[ ] if [ 2 ] [ 3 ]",
        "1 if 2 3",
        "0 if \"a\" [ 3 ]",
        "1 if dup [ 3 ] 7",
        ":: t [ if ] 1 t [ 2 ] [ 3 ]",
        ":: t [ if [ 2 ] ] 0 t [ 3 ]",
        ":: t [ if [ 2 ] ] 1 t [ 3 ]",
        "1 if [ 2 ]",
        "if [ 1 ] [ 2 ]",
        ":: f [ 1 if [ nosuch ] [ ] ] f",
        ":: f [ 0 if [ ] [ g ] 9 ] :: g [ 1 if [ \"x\" throw ] [ ] ] [ f ] [ ] try",
        "[ 5 local x 1 if [ x 1 + ] [ 0 ] ] scope",
        "[ 'swap [ ] ldef 1 if [ 2 ] [ 3 ] ] scope",
        "[ 'rot [ ] ldef 0 if [ 2 ] [ 3 ] ] scope",
        "[ 'roll [ drop ] ldef 0 if [ 2 ] [ 3 ] ] scope",
        ":: next [ 42 ] 1 if [ 2 ] [ 3 ]",
        ":: cond [ drop ] 1 if [ 2 ] [ 3 ]",
        ":: down [ dup 0 > if [ 1 - down ] [ ] ] 50000 down",
        ":: deep [ dup 0 > if [ 1 - deep 0 + ] [ ] ] 200000 deep",
        ":: fib [ dup 2 < if [ ] [ dup 1 - fib swap 2 - fib + ] ] 15 fib",
        "'myif 'if getw defw 1 myif [ 2 ] [ 3 ]",
        "1 2 3 rot 4 5 over 6 7 2drop",
        "1 2 rot",
        ":: f [ 1 rot 5 ] :: g [ f ] [ g ] [ ] try g",
        ":: f [ 1 2 3 rot ] f",
        ":: f [ \"a\" over ] 7 f",
        ":: roll [ drop ] 1 2 3 rot",
        "[ 'pick [ 9 ] ldef 1 2 over ] scope",
        "[ 'drop [ ] ldef 1 2 3 2drop ] scope",
        "1 2 3 'rot i",
        "1 2 tuck 3 4 2dup 5 6 7 8 2swap",
        "1 tuck",
        "tuck",
        ":: f [ 1 2dup 3 ] :: g [ f ] [ g ] [ ] try",
        "[ 'over [ 9 ] ldef 1 2 tuck ] scope",
        ":: pick [ drop 7 ] 1 2 tuck",
        "2 1 > 1 2 > \"b\" \"a\" > 1 >",
        "1 \"a\" >",
        "1 2 tuck :: pick [ drop \"p\" ] 3 4 tuck",
        "1 2 > :: < [ drop drop \"lt\" ] 1 2 > :: swap [ \"s\" ] 5 6 >",
        "[ 1 2 tuck 'over [ 5 ] ldef 3 4 tuck ] scope",
        "1 2 3 rot :: roll [ drop ] 1 2 3 rot",
        "[ 3 1 2 ] sort [ 3 ] sort [ ] sort [ \"b\" \"\" \"a\" \"ab\" ] sort",
        "[ 2 2.0 1 ] sort [ 1.5 -1 ] sort",
        "[ 1 \"a\" ] sort",
        "5 sort",
        ":: s [ sort ] [ 2 1 ] s",
        ":: qlen [ drop 0 ] [ 3 1 2 ] sort",
        "[ '< [ > ] ldef [ 3 1 2 ] sort ] scope",
        "0 300 range [ 7919 * 300 mod ] map sort dup 0 qget swap 299 qget",
        "0 5 range 5 0 range 0 0 range -3 2 range",
        "1.5 4 range",
        "\"a\" 3 range",
        "0 range",
        ":: r [ range ] 1 3 r",
        "[ 'qpush [ drop ] ldef 0 3 range ] scope",
        "9223372036854775806 9223372036854775807 range",
    };
    for (const char* source : cases) {
        SCOPED_TRACE(source);
        expect_same_both_ways(source);
    }
}

TEST(LibraryFastPaths, IfReachesTheDepthLimitAsTheLibraryWordDoes) {
    const RunResult r = run_vesk(":: deep [ dup 0 > if [ 1 - deep 0 + ] [ ] ] 200000 deep",
                                 std::string(stdlib_source()));
    EXPECT_EQ(r.error, "maximum call depth exceeded (100000)");
}

// The fast paths recognise the library's words by their exact bodies, so an
// edit of the library can turn one off without changing any result; this
// names every library word that must keep its fast path.
TEST(LibraryFastPaths, TheLibraryKeepsEveryFastPath) {
    VM vm;
    vm.load_stdlib(stdlib_source());
    const std::pair<const char*, FastPath> words[] = {
        {"if", FastPath::If},         {"sort", FastPath::Sort},      {"range", FastPath::Range},
        {"2drop", FastPath::PureBody}, {"2dup", FastPath::PureBody}, {"2swap", FastPath::PureBody},
        {">", FastPath::PureBody},    {"lcat", FastPath::PureBody},  {"neg", FastPath::PureBody},
        {"over", FastPath::PureBody}, {"rot", FastPath::PureBody},   {"tuck", FastPath::PureBody},
    };
    for (const auto& [name, fast_path] : words) {
        const Word* w = vm.find_word(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->fast_path, fast_path) << name;
    }
    for (const char* name : {"dup", "+", "0<"}) {
        const Word* w = vm.find_word(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(is_pure_builtin(w->builtin)) << name;
    }
}

}  // namespace
}  // namespace vesk
