// The run loop's fast paths for the library's words: which words it finds
// at start-up, and that each guard sends a run the long way when a word the
// fast path relies on was redefined, deleted or shadowed by a scope, while
// the program sees the same results either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vesk/core/embedded_scripts.h"
#include "vesk/core/reader.h"
#include "vesk/core/tests/vm_harness.h"
#include "vesk/core/vm.h"

namespace vesk {
namespace {

struct CountedRun {
    std::string stack;
    std::string error;
    VM::FastPathCounts counts;
};

CountedRun run_counted(const std::string& source) {
    VM vm;
    vm.load_stdlib(stdlib_source());
    vm.fast_paths = {};
    CountedRun r;
    try {
        vm.eval_source(source, "<eval>");
    } catch (const VeskError& e) {
        r.error = e.message;
    }
    for (const Value& v : vm.stack) {
        if (!r.stack.empty()) r.stack += ' ';
        r.stack += repr_value(v);
    }
    r.counts = vm.fast_paths;
    return r;
}

TEST(FastPaths, TheLibraryWordsRunInPlace) {
    VM vm;
    vm.load_stdlib(stdlib_source());
    EXPECT_EQ(vm.library_loop_words(), (std::vector<std::string>{"times", "map", "filter", "fold"}));
    const std::vector<std::string> pure_bodies = vm.pure_body_words();
    for (const char* name : {"rot", "over", "tuck", "nip", "div", "mod", "neg", "2dup", "2drop", "2swap", ">"}) {
        EXPECT_NE(std::find(pure_bodies.begin(), pure_bodies.end(), name), pure_bodies.end()) << name;
    }
}

enum class Path { IfWord, PureBody, LibraryLoop, PlainLoop };

uint64_t taken(const CountedRun& r, Path p) {
    switch (p) {
        case Path::IfWord: return r.counts.if_word;
        case Path::PureBody: return r.counts.pure_bodies;
        case Path::LibraryLoop: return r.counts.library_loops;
        case Path::PlainLoop: return r.counts.plain_loops;
    }
    return 0;
}

struct GuardCase {
    const char* source;
    const char* stack;
    const char* error;
    Path path;
    bool fast;  // whether that path is taken at all
};

TEST(FastPaths, GuardsSendTheRunTheLongWay) {
    const GuardCase cases[] = {
        // Unchanged library: the fast paths run.
        {"[ 1 2 3 ] [ 1 + ] map", "[ 2 3 4 ]", "", Path::LibraryLoop, true},
        {"[ 1 2 3 4 ] [ 2 mod 0 = ] filter", "[ 2 4 ]", "", Path::LibraryLoop, true},
        {"[ 1 2 3 ] 0 [ + ] fold", "6", "", Path::LibraryLoop, true},
        {"0 3 [ 1 + ] times", "3", "", Path::LibraryLoop, true},
        {"1 if [ 2 ] [ 3 ]", "2", "", Path::IfWord, true},
        {"7 3 mod 1 2 rot", "1 2 1", "", Path::PureBody, true},
        {"0 [ dup 3 < ] [ 1 + ] loop", "3", "", Path::PlainLoop, true},
        // The code a loop runs sees and changes the library's locals.
        {"0 5 [ 1 + 0 '_t_n swap lvar ] times", "1", "", Path::LibraryLoop, true},
        {"[ 5 6 7 ] [ drop _mp_i ] map", "[ 0 1 2 ]", "", Path::LibraryLoop, true},
        // A redefinition: the user gets their own word.
        {":: map [ drop drop 42 ] [ 1 2 ] [ 1 + ] map", "42", "", Path::LibraryLoop, false},
        {":: if [ next drop next ] 1 if [ 2 ] [ 3 ] i", "1 3", "", Path::IfWord, false},
        {":: divmod [ drop drop 9 0 ] 7 3 mod", "0", "", Path::PureBody, false},
        // A word the library body uses, redefined before or while it runs.
        {":: qpush [ drop ] [ 1 2 ] [ 1 + ] map", "3", "", Path::LibraryLoop, false},
        // (The first element is taken the fast way, before the change.)
        {"[ 1 2 3 ] [ :: qpush [ swap drop ] 10 * ] map", "[]", "", Path::LibraryLoop, true},
        // A scope shadowing such a word, and the fast path back once it ends.
        {"[ 'qpush [ swap drop ] ldef [ 1 2 ] [ 1 + ] map then ] scope", "[]", "", Path::LibraryLoop, false},
        {"[ 'swap [ ] ldef 1 if [ 2 ] [ 3 ] then ] scope", "3", "", Path::IfWord, false},
        {"[ 'divmod [ drop drop 9 0 ] ldef 7 3 mod then ] scope", "0", "", Path::PureBody, false},
        {"[ 'qpush [ ] ldef 0 then ] scope drop [ 1 2 ] [ 1 + ] map", "[ 2 3 ]", "", Path::LibraryLoop, true},
        // After a change to a word no fast path uses, each guard's answer
        // holds until the next change, and no longer.
        {":: abs [ ] 1 if [ 2 ] [ 3 ]", "2", "", Path::IfWord, true},
        {":: abs [ ] 1 if [ 2 ] [ 3 ] [ 'swap [ ] ldef 1 if [ 2 ] [ 3 ] then ] scope", "2 3", "", Path::IfWord, true},
        {":: abs [ ] [ 'swap [ ] ldef 1 if [ 2 ] [ 3 ] then ] scope 1 if [ 4 ] [ 5 ]", "3 4", "", Path::IfWord,
         true},
        {":: abs [ ] [ 1 2 ] [ 1 + ] map :: qpush [ drop ] [ 1 2 ] [ 1 + ] map", "[ 2 3 ] 3", "",
         Path::LibraryLoop, true},
        // A word deleted.
        {"'qpush delw [ 1 2 ] [ 1 + ] map", "2 []", "undefined word: qpush", Path::LibraryLoop, false},
        {"'divmod delw 7 3 mod", "7 3", "undefined word: divmod", Path::PureBody, false},
        {"'roll delw 1 2 3 rot", "1 2 3 2", "undefined word: roll", Path::PureBody, false},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.source);
        const CountedRun r = run_counted(c.source);
        EXPECT_EQ(r.stack, c.stack);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(taken(r, c.path) > 0, c.fast);
    }
}

// After a change, the inline ops whose words are intact answer their guard
// with one compare again after one look at their words; an op that reaches
// the changed word looks every time, and the word is called.
TEST(FastPaths, AChangeTurnsOffOnlyTheInlineOpsThatReachIt) {
    constexpr uint64_t kRounds = 500;
    const std::string round =
        "1 + dup 2 mod 0 = if [ 1 ] [ 2 ] drop 3 4 over rot tuck nip 7 > drop drop drop 6 3 div 2 swap - 4 * drop";
    const std::string program = "0 [ dup 500 < ] [ " + round + " ] loop";
    struct Case {
        std::string source;
        uint64_t long_way_per_round;  // op uses whose guard looks each time
    };
    const Case cases[] = {
        {program, 0},
        {":: absx [ ] " + program, 0},
        // The library's own text again, and a scope's local, under a name
        // no op reaches.
        {":: abs [ dup 0 < if [ neg ] [ ] ] " + program, 0},
        {"[ 'abs [ ] ldef " + program + " ] scope", 0},
        // The mod op goes; the word's body runs, its nip inline.
        {":: mod [ divmod nip ] " + program, 1},
        // nip and mod, which reaches it, go: nip in the round, mod, and the
        // nip in mod's body.
        {":: nip [ [ drop ] dip ] " + program, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const CountedRun r = run_counted(c.source);
        EXPECT_EQ(r.stack, "500");
        EXPECT_EQ(r.error, "");
        EXPECT_GE(r.counts.if_word, kRounds);
        EXPECT_GE(r.counts.inline_op_rechecks, c.long_way_per_round * kRounds);
        EXPECT_LE(r.counts.inline_op_rechecks, c.long_way_per_round * kRounds + kInlineOpCount);
    }
}

// Symbols made from strings take no new name id (data could grow the table
// without bound); they are found by name and frames still show the word.
TEST(FastPaths, SymbolsFromDataFindTheirWords) {
    struct Case {
        const char* source;
        const char* error;
        std::vector<std::string> trace;
    };
    const Case cases[] = {
        {"\"zz_from_data\" sym i", "undefined word: zz_from_data", {"<eval>"}},
        {"\"zz_late\" sym :: zz_late [ 1 nosuch ] i", "undefined word: nosuch", {"zz_late"}},
        {"[ \"zz_local\" sym [ 2 nosuch ] 'zz_local swap ldef i then ] scope", "undefined word: nosuch",
         {"scope", "zz_local"}},
        {":: zz_w [ \"zz_w2\" sym i 3 ] :: zz_w2 [ nosuch ] zz_w", "undefined word: nosuch", {"zz_w", "zz_w2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const testing::RunResult r = testing::run_vesk(c.source, std::string(stdlib_source()));
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.trace, c.trace);
    }
    EXPECT_EQ(find_interned_name("zz_from_data"), 0u);
}

// Names made from data, bound, called and dropped round after round, add
// nothing to the process-wide name table, and the VM's own numbers for them
// are reused: memory stays flat however many names a program makes.
TEST(FastPaths, NamesFromDataLeaveNoTrace) {
    const std::string rounds = "0 3000 ";
    const std::string programs[] = {
        "[ 1 + [ dup tostr \"zk\" swap + 1 lvar ] scope ] times drop",
        "[ 1 + dup tostr \"zk\" swap + dup 1 defv delw ] times drop",
        "[ 1 + dup tostr \"zk\" swap + dup [ 1 drop ] defw dup sym i delw ] times drop",
        "[ 1 + [ dup tostr \"zk\" swap + [ 2 ] ldef ] scope ] times drop",
        "[ 1 + dup tostr \"zk\" swap + sym drop ] times drop",
        "[ 1 + dup tostr \"zw\" swap + parse drop ] times drop",
        "[ 1 + dup tostr \"'zs\" swap + \" drop\" + i ] times drop",
    };
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        VM vm;
        vm.load_stdlib(stdlib_source());
        const QForm code = parse_source(rounds + program, "<eval>");
        const uint32_t before = interned_name_count();
        vm.run_qform(code, "<eval>", nullptr);
        EXPECT_EQ(interned_name_count(), before);
        EXPECT_LE(vm.data_names_live(), 64u);
        EXPECT_TRUE(vm.stack.empty());
    }
}

// A word bound under a name made from data shows that name in a call stack,
// and is still found once program text interns the name later, also where
// a local of that name shadows a global one.
TEST(FastPaths, WordsNamedFromDataStayFoundAndNamed) {
    const testing::RunResult r =
        testing::run_vesk("\"zz_\" \"made\" + [ 1 nosuch ] defw \"zz_made\" sym i", std::string(stdlib_source()));
    EXPECT_EQ(r.error, "undefined word: nosuch");
    EXPECT_EQ(r.trace, (std::vector<std::string>{"zz_made"}));

    VM vm;
    vm.load_stdlib(stdlib_source());
    vm.eval_source("\"zz_\" \"late_g\" + 1 defv [ \"zz_\" \"late_l\" + 2 lvar [ i then ] clos ] scope", "<first>");
    vm.eval_source("zz_late_g \"zz_late_l\" 3 defv [ zz_late_l ] 2 pick i zz_late_l", "<second>");
    std::vector<std::string> stack;
    for (const Value& v : vm.stack) stack.push_back(repr_value(v));
    EXPECT_EQ(stack, (std::vector<std::string>{"[ i then ]", "1", "2", "3"}));
}

}  // namespace
}  // namespace vesk
