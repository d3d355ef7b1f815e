// Random programs run twice: once as they are, and once after the library's
// own definitions of the words the run loop takes fast paths for were given
// again, word for word, by the program (a new definition, which no fast path
// may take for the library's). Both runs must leave the same stack, error and
// call stack. The programs come from a small grammar built so that every one
// of them ends: loops count down global counters or run a bounded number of
// rounds, recursion is bounded, and the words that library or user code may
// shadow or redefine keep those counts going down.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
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

// Words whose change could make a count stop going down when two of them
// change together (a `+` built on `-` while `-` gives 0, a `neg` built on a
// `swap` that does nothing): a program touches at most one of them.
bool counts_on(std::string_view name) {
    return name == "+" || name == "-" || name == "swap" || name == "neg" || name == "roll";
}

struct Shadow {
    const char* name;
    const char* body;
};

// Local words a scope may define over library and built-in words. None of
// them keeps a count from going down or makes a loop condition true.
constexpr Shadow kShadows[] = {
    {"qpush", "[ drop drop \"Q\" ]"},
    {"qpush", "[ swap drop ]"},
    {"swap", "[ ]"},
    {"swap", "[ 1 roll ]"},
    {"+", "[ neg - ]"},
    {"+", "[ neg - 1 neg - ]"},
    {"-", "[ drop drop 0 ]"},
    {"<", "[ drop drop 0 ]"},
    {">", "[ drop drop 0 ]"},
    {"qget", "[ drop drop 0 ]"},
    {"qget", "[ drop drop 1 ]"},
    {"divmod", "[ drop drop 7 8 ]"},
    {"divmod", "[ swap 1 ]"},
    {"roll", "[ drop ]"},
    {"i", "[ drop 0 ]"},
    {"i", "[ drop 9 ]"},
    {"lvar", "[ ldef ]"},
    {"lvar", "[ 1 - 'lvar delw lvar ]"},
    {"loop", "[ drop drop \"L\" ]"},
    {"scope", "[ drop \"S\" ]"},
    {"cond", "[ drop drop drop 0 ]"},
    {"not", "[ ]"},
    {"depth", "[ 0 ]"},
    {"qlen", "[ drop 1 ]"},
    {"rot", "[ swap ]"},
    {"over", "[ dup ]"},
    {"if", "[ next next swap rot cond ]"},
    {"if", "[ next next swap rot not cond ]"},
    {"dip", "[ drop ]"},
    {"pick", "[ drop 0 ]"},
    {"dup", "[ 0 pick ]"},
    {"dup", "[ \"d\" ]"},
    {"=", "[ drop drop 1 ]"},
    {"*", "[ drop ]"},
    {"tuck", "[ swap ]"},
    {"nip", "[ drop 5 ]"},
};

// Global redefinitions of library words in the middle of a program. They
// leave `if`, `rot`, `>` and `-` working, which the bounded recursion needs.
constexpr Shadow kRedefinitions[] = {
    {"rot", "[ 2 roll ]"},
    {"over", "[ 1 pick ]"},
    {"nip", "[ swap drop ]"},
    {"mod", "[ divmod swap drop ]"},
    {"div", "[ divmod drop ]"},
    {"if", "[ next next swap 2 roll cond ]"},
    {"if", "[ next next swap rot cond ]"},
    {"times", "[ drop drop \"T\" ]"},
    {"map", "[ drop drop [ 65 ] ]"},
    {"filter", "[ drop ]"},
    {"fold", "[ drop drop drop \"f\" ]"},
    {"abs", "[ dup 0 < if [ neg ] [ ] ]"},
    {"min", "[ drop ]"},
    {"max", "[ nip ]"},
    {"when", "[ next swap [] rot rot cond ]"},
    {"unless", "[ drop next drop ]"},
    {"not", "[ 0 = ]"},
    {"tuck", "[ swap over ]"},
    {"2dup", "[ over over ]"},
    {"+", "[ neg - ]"},
    {"qpush", "[ drop drop \"Q\" ]"},
    {"neg", "[ -1 * ]"},
    {"loop", "[ drop drop ]"},
    {"dip", "[ drop \"D\" ]"},
    {"and", "[ drop ]"},
    {"or", "[ nip ]"},
    {"dup", "[ 0 pick ]"},
    {"swap", "[ 1 roll ]"},
    {"=", "[ drop drop 0 ]"},
    {"*", "[ drop ]"},
    {"pick", "[ roll ]"},
};

// The locals of the library's iteration words, read, changed (only so that
// the loop still ends) and deleted by the code those words run.
struct LoopLocals {
    std::vector<const char*> reads;
    std::vector<const char*> writes;
};

const LoopLocals& locals_of(char loop) {
    static const LoopLocals times{{"_t_n", "_t_q"},
                                  {"'_t_n 0 lvar", "_t_n 1 - '_t_n swap lvar", "'_t_q [ 2 ] lvar", "'_t_n delw",
                                   "'_t_q delw", "'_t_q \"5\" lvar", "'_t_n 0.5 lvar", "'_t_q delw '_t_q [ 3 ] lvar",
                                   "'_t_q 'dup lvar", "'_t_q [ 2 ] ldef", "'_t_q [ _t_n ] lvar"}};
    static const LoopLocals map{{"_mp_i", "_mp_n", "_mp_r", "_mp_l", "_mp_op"},
                                {"'_mp_i _mp_n lvar", "_mp_i 1 + '_mp_i swap lvar", "'_mp_n 1 lvar",
                                 "'_mp_l [ 9 8 7 6 ] lvar", "'_mp_r [ 7 ] lvar", "'_mp_op [ 100 + ] lvar",
                                 "'_mp_op \"10 *\" lvar", "'_mp_r delw", "'_mp_i delw", "'_mp_op delw",
                                 "'_mp_r [ k ] lvar", "'_mp_l [ [ x ] 1 [ dup ] ] lvar", "'_mp_n 2.5 lvar",
                                 "'_mp_i 9223372036854775807 lvar", "'_mp_i delw '_mp_i _mp_n lvar",
                                 "'_mp_r delw [ 5 ] '_mp_r swap lvar", "'_mp_op 'neg lvar", "'_mp_op [ 5 ] ldef",
                                 "'_mp_n [ 1 ] ldef", "'_mp_r [ 3 ] ldef"}};
    static const LoopLocals filter{{"_fl_v", "_fl_i", "_fl_n", "_fl_r", "_fl_d"},
                                   {"'_fl_v 0 lvar", "'_fl_d -1 lvar", "'_fl_d 99 lvar", "'_fl_r [ 9 ] lvar",
                                    "'_fl_i _fl_n lvar", "'_fl_v delw", "'_fl_p [ 0 ] lvar", "'_fl_l delw",
                                    "'_fl_l [ [ a ] [ b ] 3 ] lvar", "'_fl_v [ x ] lvar", "'_fl_d 0.5 lvar",
                                    "'_fl_r [ k ] lvar", "'_fl_d [ 0 ] ldef", "'_fl_v [ 4 ] ldef",
                                    "'_fl_ok 1 lvar"}};
    static const LoopLocals fold{{"_fd_i", "_fd_n", "_fd_l", "_fd_op"},
                                 {"'_fd_i _fd_n lvar", "'_fd_n 2 lvar", "'_fd_l [ 100 200 300 ] lvar",
                                  "'_fd_op [ * ] lvar", "'_fd_n delw", "'_fd_op delw", "'_fd_i delw",
                                  "'_fd_l [ [ dup ] 5 ] lvar", "'_fd_op 'swap lvar", "'_fd_op [ 1 ] ldef",
                                  "'_fd_i 9223372036854775807 lvar", "'_fd_n 1.5 lvar"}};
    switch (loop) {
        case 't': return times;
        case 'm': return map;
        case 'f': return filter;
        default: return fold;
    }
}

class ProgramGenerator {
public:
    explicit ProgramGenerator(uint32_t seed) : rng_(seed) {}

    std::string program() {
        // A few values first, so that most programs get past their first words.
        std::string s = "1 2 \"a\" 3 ";
        const int items = 4 + below(10);
        for (int n = 0; n < items; ++n) s += top_item() + " ";
        return s;
    }

private:
    std::mt19937 rng_;
    int depth_ = 0;
    int user_words_ = 0;     // words the code being written may call
    int defined_words_ = 0;  // numbers given out
    int in_definition_ = 0;
    int counters_ = 0;
    int recursions_ = 0;
    int readers_ = 0;
    std::string counted_on_;  // the one word of counts_on this program changes
    std::vector<char> loops_;  // the library loops whose code is being written

    int below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, size_t N>
    const T& one(const T (&list)[N]) {
        return list[below(static_cast<int>(N))];
    }
    template <typename T>
    const T& one(const std::vector<T>& list) {
        return list[below(static_cast<int>(list.size()))];
    }

    // Whether the program may change name; claims it when it counts.
    bool may_change(std::string_view name) {
        if (!counts_on(name)) return true;
        if (counted_on_.empty()) counted_on_ = std::string(name);
        return counted_on_ == name;
    }

    std::string literal() {
        static const char* const kLiterals[] = {"0", "1", "2", "3", "5", "-1", "-4", "7", "2.5", "\"a\"", "\"bc\"",
                                                "\"\"", "[]", "[ 1 2 ]", "[ dup ]", "[ 0 ]"};
        if (chance(50)) return std::to_string(below(10) - 2);
        return one(kLiterals);
    }

    std::string small_list() {
        std::string s = "[";
        const int n = below(5);
        for (int k = 0; k < n; ++k) {
            if (chance(8)) {
                s += chance(50) ? " \"s\"" : " [ 1 ]";
            } else {
                s += ' ';
                s += std::to_string(below(7) - 1);
            }
        }
        return s + (n ? " ]" : "]");
    }

    std::string leaf() {
        static const char* const kStackWords[] = {"dup", "drop", "swap", "over", "rot",  "tuck",  "nip",
                                                  "2dup", "2drop", "2swap", "depth", "dup", "swap", "over"};
        static const char* const kArithmetic[] = {"+", "-", "*", "mod", "div", "<",   ">",   "=",
                                                  "not", "and", "or", "neg", "abs", "min", "max"};
        static const char* const kDeletable[] = {"rot", "over", "if", "nip", "mod", "div", "times", "map", "filter",
                                                 "fold", "qpush", "abs", "min", "when", "2dup", "tuck", "dip",
                                                 "loop", "i", ">", "not", "qget", "lvar", "scope", "-", "+"};
        const int r = below(100);
        if (r < 25) return literal();
        if (r < 45) return one(kStackWords);
        if (r < 50) return std::to_string(below(4)) + (chance(50) ? " pick" : " roll");
        if (r < 72) return one(kArithmetic);
        if (r < 82 && !loops_.empty()) return loop_local();
        if (r < 88 && user_words_ > 0) return "w" + std::to_string(below(user_words_));
        if (r < 89 && chance(30)) return "\"x\" throw";
        if (r < 91) {
            const char* name = one(kDeletable);
            if (may_change(name)) return std::string("'") + name + " delw";
        }
        return literal();
    }

    std::string loop_local() {
        const LoopLocals& l = locals_of(one(loops_));
        if (chance(55)) return one(l.reads);
        return one(l.writes);
    }

    std::string word_body(int number, int max_items) {
        const int saved = user_words_;
        user_words_ = number;
        ++in_definition_;
        std::string s = quoted(max_items);
        --in_definition_;
        user_words_ = in_definition_ ? saved : defined_words_;
        return s;
    }

    std::string body(int max_items) {
        std::string s;
        const int n = below(max_items + 1);
        for (int k = 0; k < n; ++k) {
            if (!s.empty()) s += ' ';
            s += item();
        }
        return s;
    }

    std::string quoted(int max_items) {
        const std::string b = body(max_items);
        return b.empty() ? "[ ]" : "[ " + b + " ]";
    }

    std::string branch() {
        static const char* const kBare[] = {"dup", "drop", "swap", "7", "\"s\"", "neg", "over", "'q"};
        return chance(70) ? quoted(3) : one(kBare);
    }

    // An item that may also define things only top-level code may define.
    std::string top_item() {
        const int r = below(100);
        if (r < 4) return recursion();
        // Deep enough for the frame limit: rare, as it is slow.
        if (r < 5 && chance(3)) return "[ :: deep [ deep 1 ] deep ] [ ] try";
        if (r < 30) return "[ " + item() + " ] [ ] try";
        // Outside every scope, where `<`, `swap` and `if` are the ones they count on.
        if (r < 33) return small_list() + " sort";
        if (r < 35) return std::to_string(below(5) - 1) + " " + std::to_string(below(6)) + " range";
        return item();
    }

    std::string recursion() {
        // Top-level only: no scope shadows `if`, `>` or `-` while it runs.
        const std::string name = "r" + std::to_string(recursions_++);
        const std::string n = std::to_string(below(6));
        if (chance(20)) {
            return ":: " + name + " [ dup 0 > if [ 1 - " + name + " 0 + ] [ drop 5 ] ] " + n + " " + name;
        }
        if (chance(30)) {
            return ":: " + name + " [ dup 0 > if [ 1 - " + name + " ] [ drop ] then ] " + n + " " + name;
        }
        // The code runs with the count set aside, so whatever it leaves the count still goes down.
        return ":: " + name + " [ dup 0 > if [ " + quoted(2) + " dip 1 - " + name + " ] [ drop ] ] " + n + " " + name;
    }

    std::string item() {
        if (depth_ >= 3) return leaf();
        const int r = below(100);
        if (r < 55) return leaf();
        ++depth_;
        std::string s = compound(r);
        --depth_;
        return s;
    }

    std::string with_loop(char loop, int max_items) {
        loops_.push_back(loop);
        std::string s;
        if (chance(6)) {
            s = "[ next ]";
        } else if (chance(30)) {
            // Touch the loop's own locals first, then some code.
            s = "[ " + loop_local() + " " + body(max_items) + " ]";
        } else {
            s = quoted(max_items);
        }
        loops_.pop_back();
        return s;
    }

    std::string compound(int r) {
        static const char* const kCounts[] = {"-1", "0", "1", "2", "3", "2.5", "2", "1"};
        static const char* const kHandlers[] = {"[ ]", "[ drop ]", "[ \"c\" ]", "[ depth ]"};
        if (chance(25)) return extra();
        switch (r % 15) {
            case 0:
                return "if " + branch() + " " + branch();
            case 1:
                return std::string(chance(50) ? "when " : "unless ") + branch();
            case 2: {
                if (chance(15)) return std::string(one(kCounts)) + (chance(50) ? " 'dup times" : " \"1 +\" times");
                return std::string(one(kCounts)) + " " + with_loop('t', 3) + " times";
            }
            case 3:
                if (chance(10)) return small_list() + (chance(50) ? " 'neg map" : " \"1 +\" map");
                return small_list() + " " + with_loop('m', 3) + " map";
            case 4:
                return small_list() + " " + with_loop('f', 3) + " filter";
            case 5:
                return small_list() + " " + literal() + " " + with_loop('d', 3) + " fold";
            case 6: {
                const std::string c = "c" + std::to_string(counters_++);
                return "'" + c + " " + std::to_string(below(4)) + " defv [ 0 " + c + " < ] [ '" + c + " " + c +
                       " 1 - defv " + body(3) + " ] loop";
            }
            case 7:
                return literal() + " " + quoted(3) + " dip";
            case 8:
                return scope();
            case 9: {
                // A user word calls only words of lower number, so no
                // redefinition makes a cycle.
                const int k = (defined_words_ > 0 && chance(30)) ? below(defined_words_) : defined_words_++;
                return ":: w" + std::to_string(k) + " " + word_body(k, 3);
            }
            case 10: {
                const Shadow& d = one(kRedefinitions);
                if (!may_change(d.name)) return leaf();
                return std::string(":: ") + d.name + " " + d.body;
            }
            case 11:
                return quoted(3) + " " + one(kHandlers) + " try";
            case 12: {
                // A word that reads the two tokens after its call.
                const std::string name = "n" + std::to_string(readers_++);
                static const char* const kReaders[] = {"[ next next swap ]", "[ 1 if [ next ] [ 0 ] next ]",
                                                       "[ 2 [ dup 0 > ] [ 1 - next swap ] loop drop ]",
                                                       "[ 1 [ next ] dip next ]"};
                return ":: " + name + " " + one(kReaders) + " " + name + " " + std::to_string(below(9)) + " " +
                       std::to_string(below(9));
            }
            case 13:
                return quoted(2);
            default:
                return "[ " + literal() + " local k " + body(2) + " k ] scope";
        }
    }

    // A flag and then `if`, `when` or `unless` as the last tokens of some
    // code, with what it reads from outside.
    std::string tail_choice(std::string& outside) {
        const std::string flag = chance(50) ? "0" : (chance(50) ? "1" : "dup");
        switch (below(4)) {
            case 0: outside = branch(); return flag + " if " + branch();
            case 1: outside = branch() + " " + branch(); return flag + " if";
            case 2: outside = branch(); return flag + " when";
            default: outside = branch(); return flag + " unless";
        }
    }

    std::string tail_code(std::string& outside) {
        const std::string b = body(2);
        return "[ " + (b.empty() ? "" : b + " ") + tail_choice(outside) + " ]";
    }

    std::string extra() {
        static const char* const kLoopWords[] = {"map", "filter"};
        std::string outside;
        switch (below(12)) {
            case 0: {
                const std::string code = tail_code(outside);
                return literal() + " " + code + " dip " + outside;
            }
            case 1: {
                const std::string code = tail_code(outside);
                return code + " i " + outside;
            }
            case 2: {
                const std::string code = tail_code(outside);
                return code + " [ ] try " + outside;
            }
            case 3: {
                std::string s = "[";
                if (chance(60)) s += " " + std::to_string(below(5)) + " local k";
                if (chance(40)) {
                    const Shadow& d = one(kShadows);
                    if (may_change(d.name)) s += std::string(" '") + d.name + " " + d.body + " ldef";
                }
                const std::string b = body(2);
                if (!b.empty()) s += " " + b;
                return s + " " + tail_choice(outside) + " ] scope " + outside;
            }
            case 4: {
                // Code of the library's map and filter reads their own tokens:
                // the counting at the end of their body stays.
                const int w = below(2);
                loops_.push_back(w ? 'f' : 'm');
                const std::string b = body(2);
                loops_.pop_back();
                std::string code = "[ " + (b.empty() ? "" : b + " ") + tail_choice(outside) + " ]";
                return small_list() + " " + code + " " + kLoopWords[w] + " " + outside;
            }
            case 5: {
                // Each round reads a token after the loop: one, or two for an
                // `if` that reads both; the tokens are there.
                const std::string c = "c" + std::to_string(counters_++);
                const int n = below(4);
                std::string s = "'" + c + " " + std::to_string(n) + " defv [ 0 " + c + " < ] [ '" + c + " " + c +
                                " 1 - defv " + body(2) + " " + (chance(50) ? "0" : "1") + " if [ 4 ] ] loop";
                for (int k = 0; k < 2 * n + 2; ++k) s += " " + std::to_string(below(5));
                return s;
            }
            case 6: {
                // Code that outlives its scope and runs later in it.
                std::string s = "[";
                if (chance(60)) s += " " + std::to_string(below(5)) + " local k";
                const Shadow& d = one(kShadows);
                if (may_change(d.name)) s += std::string(" '") + d.name + " " + d.body + " ldef";
                // Inside a definition the new word would be called by one of lower number.
                if (in_definition_ || chance(50)) return s + " [ " + body(3) + " k ] ] scope i";
                const int n = defined_words_++;
                const std::string name = "w" + std::to_string(n);
                return s + " " + word_body(n, 3) + " ] scope '" + name + " swap defw " + name;
            }
            case 7:
            case 8:
                return quoted(2) + " " + small_list() + " qfor";
            case 9:
                return literal() + " " + quoted(2) + " keep";
            case 10:
                return small_list() + " " + quoted(2) + (chance(50) ? " any" : " all");
            default:
                return quoted(2) + " " + small_list() + " qfor";
        }
    }

    std::string scope() {
        std::string s = "[";
        if (chance(50)) s += " " + std::to_string(below(5)) + " local k";
        if (chance(30)) s += " 'v " + literal() + " lvar";
        if (chance(60)) {
            const Shadow& d = one(kShadows);
            if (may_change(d.name)) s += std::string(" '") + d.name + " " + d.body + " ldef";
        }
        const std::string b = body(4);
        if (!b.empty()) s += " " + b;
        if (chance(30)) s += " k";
        if (chance(40)) s += " then";
        return s + " ] scope";
    }
};

constexpr uint32_t kPrograms = 2400;

TEST(RandomPrograms, FastPathsMatchTheLibraryDefinitions) {
    int mismatches = 0;
    for (uint32_t seed = 1; seed <= kPrograms && mismatches < 10; ++seed) {
        const std::string program = ProgramGenerator(seed).program();
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + program);
        if (!expect_same_both_ways(program).same()) ++mismatches;
    }
}

// Programs the generator found, cut down to what still shows the fault.
TEST(RandomPrograms, FoundCases) {
    struct Found {
        std::string source;
        std::string stack;
        std::string error;
    };
    const std::vector<Found> cases = {
        // A global variable keeps code that closes over a scope binding the
        // name of a library word; the VM's teardown frees that scope after
        // the library word's entry and must not read the freed entry.
        {"[ 'swap 1 lvar [ + ] ] scope 'w swap defv", "", ""},
    };
    for (const Found& c : cases) {
        SCOPED_TRACE(c.source);
        const auto& fast = expect_same_both_ways(c.source).fast;
        EXPECT_EQ(fast.joined(), c.stack);
        EXPECT_EQ(fast.error, c.error);
    }
}

}  // namespace
}  // namespace vesk
