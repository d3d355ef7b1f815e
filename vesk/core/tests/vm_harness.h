// Runs Vesk source on a fresh VM with the built-in words and the bootstrap
// loaded, and reports the stack (as repr texts, bottom first) and the error.
#pragma once

#include <string>
#include <vector>

#include "vm.h"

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

// stdlib: the library text given to load_stdlib (empty: bootstrap only).
inline RunResult run_vesk(const std::string& source, const std::string& stdlib = "") {
    RunResult r;
    VM vm;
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

}  // namespace vesk::testing
