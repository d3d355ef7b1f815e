// Runs Vesk source on a fresh VM with the built-in words and the bootstrap
// loaded, and reports the stack (as repr texts, bottom first) and the error.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fixtures.h"
#include "vesk/core/vm.h"

namespace vesk::testing {

struct RunResult {
    std::vector<std::string> stack;  // repr of each value, bottom first
    std::string error;               // message of the VeskError, empty if none
    std::vector<std::string> trace;  // call stack of that error, outermost first

    // The stack as one line: reprs joined by single spaces.
    std::string joined() const {
        std::string s;
        for (const auto& v : stack) {
            if (!s.empty()) s += ' ';
            s += v;
        }
        return s;
    }
};

// Prepares each VM run_vesk makes before its library loads; the tests of a
// layer above the core set it to register that layer's words.
inline void (*prepare_vm)(VM&) = nullptr;

// stdlib: the library text given to load_stdlib (empty: bootstrap only).
inline RunResult run_vesk(const std::string& source, const std::string& stdlib = "") {
    RunResult r;
    VM vm;
    if (prepare_vm) prepare_vm(vm);
    try {
        vm.load_stdlib(stdlib);
        vm.eval_source(source, "<eval>");
    } catch (const VeskError& e) {
        r.error = e.message;
        r.trace = e.trace;
    }
    for (const auto& v : vm.stack) r.stack.push_back(repr_value(v));
    return r;
}

// One row of a table of cases: source, the stack it leaves, the error.
struct Case {
    std::string source;
    std::string stack;  // reprs, bottom first, joined by spaces
    std::string error;  // whole message, "" for none
};

// The message of the Vesk error f raises; "no error" when it raises none.
inline std::string error_of(auto&& f) { return testing_support::error_of<VeskError>(f); }

inline void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const RunResult r = run_vesk(c.source);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.joined(), c.stack);
    }
}

}  // namespace vesk::testing
