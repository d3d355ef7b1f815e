// The library's own definitions, as a program would give them again: a
// new definition of the same words, which the run loop's fast paths must not
// take for the library's, so that a test can run a program both ways and
// compare.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "vesk/core/embedded_scripts.h"
#include "vesk/core/reader.h"
#include "vesk/core/tests/vm_harness.h"
#include "vesk/core/value.h"

namespace vesk::testing {

// The library's `:: name [ body ]` for name, as the reader sees it, so the
// copies can never drift from the library text.
inline std::string library_definition(std::string_view name) {
    static const QForm library = parse_source(stdlib_source(), "<stdlib>");
    auto is_symbol = [](const Value& v, std::string_view text) {
        return v.kind() == Value::Sym && tostr_value(v) == text;
    };
    for (const Value* token = library.begin(); token + 2 < library.end(); ++token) {
        if (is_symbol(token[0], "::") && is_symbol(token[1], name) && token[2].kind() == Value::Qform) {
            // The reader keeps `'` and the token it quotes apart, and repr
            // shows them apart, which the reader refuses.
            std::string body = repr_value(token[2]);
            for (size_t at = body.find("' "); at != std::string::npos; at = body.find("' ", at)) body.erase(at + 1, 1);
            return ":: " + std::string(name) + " " + body + "\n";
        }
    }
    ADD_FAILURE() << "the library defines no " << name;
    return "";
}

// The definitions of all the named words, in order.
inline std::string library_definitions(std::initializer_list<const char*> names) {
    std::string text;
    for (const char* name : names) text += library_definition(name);
    return text;
}

// Every library word a fast path stands for, and those their bodies use.
inline const std::string& fast_path_words_again() {
    static const std::string text = library_definitions({
        "if", "rot", "over", ">", "not", "and", "or", "nip", "tuck", "2dup", "2drop", "2swap", "neg", "times",
        "qfor", "map", "filter", "fold", "any", "all", "keep", "range", "mod", "div", "when", "unless", "abs", "min",
        "max", "sort"});
    return text;
}

// Frame names joined innermost last; a deep one shows its ends and length.
inline std::string trace_line(const std::vector<std::string>& trace) {
    auto join = [&](size_t from, size_t to) {
        std::string s;
        for (size_t i = from; i < to; ++i) s += (s.empty() ? "" : " > ") + trace[i];
        return s;
    };
    if (trace.size() <= 12) return join(0, trace.size());
    return join(0, 5) + " > ... " + std::to_string(trace.size()) + " frames ... > " +
           join(trace.size() - 5, trace.size());
}

// One program run with the library: as loaded, where the fast paths apply,
// and after fast_path_words_again, where none does.
struct BothWays {
    RunResult fast;
    RunResult slow;
    bool same() const { return fast.stack == slow.stack && fast.error == slow.error && fast.trace == slow.trace; }
};

inline BothWays run_both_ways(const std::string& source) {
    static const std::string library(stdlib_source());
    return {run_vesk(source, library), run_vesk(fast_path_words_again() + source, library)};
}

// Runs source both ways and expects the same stack, error and call stack;
// gives the runs for further checks.
inline BothWays expect_same_both_ways(const std::string& source) {
    BothWays runs = run_both_ways(source);
    EXPECT_EQ(runs.fast.joined(), runs.slow.joined());
    EXPECT_EQ(runs.fast.error, runs.slow.error);
    EXPECT_TRUE(runs.fast.trace == runs.slow.trace)
        << trace_line(runs.fast.trace) << "\n" << trace_line(runs.slow.trace);
    return runs;
}

}  // namespace vesk::testing
