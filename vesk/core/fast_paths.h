// Fast paths: the run loop runs a few library words, and the loops of the
// library's iteration words, in place instead of token by token (the words
// in fast_paths.cpp, the library loops in fast_path_loops.cpp; the one for
// loops the library did not write sits beside the run loop in eval.cpp).
//
// The guard rule. A fast path gives exactly what the library's own body
// would give (stack, positions, frames, frame names, call stacks), and only
// while every global word that body reaches is still the one loaded at
// start-up, as seen from the running code.
// - What bumps the counter: redefining or deleting a library word (its
//   start-up entry is the only one marked pristine), and a scope binding,
//   or unbinding, a local under a library word's name. Each change also
//   moves the epoch on.
// - What every fast path checks: its guarded names, with names_intact:
//   free while the counter is zero, else one compare of the epoch, and a
//   walk of the names only on the first use after a change. The run loop's
//   inline ops keep that answer per op, one compare in all. It also steps
//   aside where the outcome is not certain: any case that might fail, or
//   come near a depth limit.
// - What it falls back to: the one call path (VM::call_found), which runs
//   the word's body in a frame of its own, token by token.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vesk/core/value.h"

namespace vesk {

class VM;
struct Env;
struct Word;

// Which fast path a library word has, marked on its entry at start-up.
// PureBody: a body that comes down to pure built-ins, literals and `dip`s
// of such code, run as its list of steps.
enum class FastPath : uint8_t { None, If, Sort, Range, PureBody };

// The global words a fast path relies on, and what the last look at them
// found, at which epoch: a guard costs one compare whatever was changed.
struct GuardedNames {
    std::vector<uint32_t> ids;
    mutable uint64_t checked_at = UINT64_MAX;
    mutable bool intact = false;
};

// One step of a pure body: the built-in it comes to, with the names of the
// frames it would run in, outermost first, for the call stack of an error.
struct FastPathStep {
    enum Kind : uint8_t { Push, PushValue, Call, Pick, Roll, DipBegin, DipEnd } kind;
    void (*fn)(VM&) = nullptr;
    int64_t number = 0;
    std::vector<uint32_t> trail;
    Value literal;
};

// The most locals a library loop keeps (filter's eight).
inline constexpr size_t kMaxLoopLocals = 8;

// A library loop's locals as last found, valid for that scope and count of
// its deletions.
struct LoopLocals {
    Env* env = nullptr;
    uint64_t erasures = 0;
    std::array<Word*, kMaxLoopLocals> words{};
};

// The loop of a library iteration word, recognised at start-up.
struct FastPathLoop {
    // Which of the library loops (fast_path_loops.cpp) this is.
    uint8_t kind = 0;
    std::string word;
    // Kept, so that no other code can come to live at these addresses.
    std::shared_ptr<ValueVector> cond_items;
    std::shared_ptr<ValueVector> body_items;
    size_t cond_offset = 0;
    size_t body_offset = 0;
    // Where the body continues once the code the loop runs is done.
    size_t resume_pos = 0;
    std::vector<std::string> local_names;
    GuardedNames reach;
};

// What the fast paths found at start-up, and what they hold while running.
struct FastPathState {
    // Library words changed or deleted since start-up plus the live scope
    // bindings of their names: while zero, every library word means, from
    // anywhere, what it meant at start-up.
    uint64_t library_changes = 0;
    // Moves on with every change of library_changes, so that a guard that
    // found its names intact, or not, knows its answer stands until then.
    uint64_t epoch = 0;
    void count_change(int delta) {
        library_changes += delta;
        ++epoch;
        inline_op_on.fill(inline_ops_standard && library_changes == 0);
    }
    // Whether the words the run loop does inline (inline_ops.h) were loaded
    // as it knows them.
    bool inline_ops_standard = false;
    // Per op, whether its words are known to mean that from anywhere: all
    // while nothing changed; after a change, each op whose reach was found
    // intact since, so that its guard is one compare again.
    std::array<bool, kInlineOpCount> inline_op_on{};
    std::array<GuardedNames, kInlineOpCount> inline_op_reach;

    GuardedNames if_names;
    // Every global word a library word reaches through its body.
    GuardedNames sort_reach;
    GuardedNames range_reach;
    std::vector<std::vector<FastPathStep>> pure_bodies;
    std::vector<GuardedNames> pure_body_reach;
    // Values the dips of running steps hold, innermost last.
    std::vector<Value> dip_kept;
    std::vector<FastPathLoop> loops;
};

}  // namespace vesk
