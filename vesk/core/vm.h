// The interpreter state: data stack, frame stack and the chain of
// environments that forms the word dictionary. A layer above the core keeps
// its own per-VM state behind the one extension point. One VM per script run
// and one per background job; nothing is shared between VMs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vesk/core/data_names.h"
#include "vesk/core/fast_paths.h"
#include "vesk/core/value.h"
#include "vesk/core/inline_ops.h"
#include "vesk/core/inline_stack.h"

namespace vesk {

class VM;
using BuiltinFn = void (*)(VM&);

// Frames a call may push, at most, and still be refused.
inline constexpr size_t kMaxFrames = 100000;

struct Word {
    BuiltinFn builtin = nullptr;
    Value value;
    bool is_word = false;
    // Set at start-up on the global words; any redefinition makes a new
    // entry, which has them clear.
    bool pristine = false;
    FastPath fast_path = FastPath::None;
    // A pure body's steps (index + 1; 0: none).
    uint32_t pure_body = 0;
    // Set when the value is a Q-form closing over the scope that holds this
    // entry: the value keeps no reference to it (that cycle would keep the
    // scope alive until the VM ends) and gets it back when taken out.
    Env* holder = nullptr;
    // Frames running this global word's body without a reference of their
    // own; changing or deleting the entry first gives them one.
    uint32_t borrowers = 0;
    // The interned name the entry is bound to.
    uint32_t name_id = 0;

    // The environment a call of this word's body runs in.
    std::shared_ptr<Env> body_env() const;
    // The value as the program sees it.
    Value bound_value() const;
};

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return Symbol::hash_of(s); }
    size_t operator()(const std::string& s) const { return Symbol::hash_of(s); }
    size_t operator()(const PrehashedName& p) const { return p.hash; }
};

struct NameEq {
    using is_transparent = void;
    static std::string_view view(std::string_view s) { return s; }
    static std::string_view view(const PrehashedName& p) { return p.name; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const { return view(a) == view(b); }
};

struct Env : std::enable_shared_from_this<Env> {
    Env() = default;
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;
    // Tells the VM its names are unbound. Scopes that end with this one
    // (parents, closures in its entries, and theirs) end one by one in a
    // loop, so that a long chain of them does not nest destructors.
    ~Env();

    std::shared_ptr<Env> parent;
    std::unordered_map<std::string, Word, NameHash, NameEq> words;
    // Counts entries deleted from this scope, so that pointers to its
    // entries can be known good.
    uint64_t erasures = 0;
    // The VM that counts this scope's bindings; null for the global
    // environment and once the VM is gone.
    VM* owner = nullptr;
};

inline std::shared_ptr<Env> Word::body_env() const {
    return holder ? holder->shared_from_this() : get<QForm>(value).env;
}

inline Value Word::bound_value() const {
    if (!holder) return value;
    return QForm::with_env(get<QForm>(value), holder->shared_from_this());
}

// A frame runs tokens or stands for a loop or dip in progress, which keep
// their state in the VM and take no token themselves.
enum class FrameKind : uint8_t { Code, Loop, Dip };

// A frame reads its tokens in place. They are kept alive by the frame's own
// reference (keep), by a global word entry (root, which gives the frame a
// reference before it changes), or else by the nearest frame below that has
// one of the two: such a frame can only go after this one.
struct Frame {
    // Every token taken.
    bool finished() const { return pos >= length; }
    // What the tail-call rule may pop.
    bool finished_code() const { return kind == FrameKind::Code && pos >= length; }

    const Value* tokens = nullptr;
    // Four bytes each keep a frame at 64 bytes; no vector of values that
    // long fits in memory.
    uint32_t length = 0;
    uint32_t pos = 0;
    // Interned; 0 for a frame that shows no name.
    uint32_t name = 0;
    FrameKind kind = FrameKind::Code;
    // The body of one of the library's iteration loops, run by the loop
    // frame below it.
    bool library_body = false;
    Word* root = nullptr;
    std::shared_ptr<ValueVector> keep;
    std::shared_ptr<Env> saved_env;
};
static_assert(sizeof(Frame) == 64, "frames are indexed on every token");

// Points f at q's tokens; the caller sees to their lifetime.
inline void aim_at(Frame& f, const QForm& q) {
    f.tokens = q.begin();
    f.length = static_cast<uint32_t>(q.length);
}

// A code frame that stays, taken over to run code from its start under
// name; what keeps the tokens alive (keep, root) is the caller's to set.
inline void restart_frame(Frame& f, const QForm& code, uint32_t name) {
    f.pos = 0;
    f.name = name;
    f.library_body = false;
    aim_at(f, code);
}

// What a layer above the core keeps per VM (the host runtime's files,
// handles and event loop). The VM owns it and destroys it first, while the
// words and environments its resources may still refer to exist.
class VMExtension {
public:
    virtual ~VMExtension() = default;
};

class VM {
public:
    VM();
    ~VM();
    VM(const VM&) = delete;
    VM& operator=(const VM&) = delete;

    // Data stack. "stack underflow" when too few values are there.
    void push(Value v) { stack.push_back(std::move(v)); }
    Value pop() {
        if (stack.empty()) [[unlikely]] throw_stack_underflow();
        Value v(std::move(stack.back()));
        stack.pop_back();
        return v;
    }
    Value& peek(size_t n);
    [[noreturn]] static void throw_stack_underflow();

    // Dictionary.
    Word* find_word(std::string_view name);
    [[gnu::always_inline]] Word* find_word(const Symbol& sym) {
        // A name no scope binds is found in the global table at once; the
        // chain is walked only for names some live scope binds, and for
        // names the table cannot vouch for (see indexed_ids_).
        if (sym.id < indexed_ids_) {
            const GlobalSlot& slot = globals_[sym.id];
            if (slot.scopes == 0) return slot.word;
        }
        return find_prehashed({sym.name, sym.hash, sym.id}).second;
    }
    bool has_word(std::string_view name) { return find_word(name) != nullptr; }
    void register_builtin(std::string_view name, BuiltinFn fn);
    void define(std::string_view name, Value value, bool is_word, bool local) {
        define(PrehashedName{name, Symbol::hash_of(name)}, std::move(value), is_word, local);
    }
    void define(const PrehashedName& name, Value value, bool is_word, bool local);
    bool delete_word(std::string_view name);
    std::vector<std::string> word_names() const;

    // Evaluation.
    // The one way a word is called, from the run loop, `i`, `cond` and
    // eval_value alike: a built-in runs, a word's body gets a frame on the
    // running loop (or runs in place, where a fast path applies), a
    // variable pushes its value. name is the frame's name.
    [[gnu::always_inline]] void call_found(Word& w, uint32_t name, size_t base) {
        if (w.builtin) {
            w.builtin(*this);
        } else if (w.is_word) {
            if (w.fast_path != FastPath::None && run_fast_path(w, base)) return;
            call_word(w, name, base);
        } else if (!w.holder) {
            stack.push_back(w.value);
        } else {
            push(w.bound_value());
        }
    }
    // The word a symbol names; "undefined word: " + name when none.
    Word& word_for(const Symbol& sym);
    void call_symbol(const Symbol& sym, size_t base);
    void push_frame(QForm body, uint32_t name, std::shared_ptr<Env> env, size_t base);
    void run(size_t base);
    void run_qform(const QForm& q, std::string_view name, std::shared_ptr<Env> env);
    // The same under an interned name, for callers that run code often.
    void run_qform(const QForm& q, uint32_t name, std::shared_ptr<Env> env) { run_nested(q, name, env); }
    void eval_source(std::string_view text, const std::string& source_name);
    void eval_value(const Value& v);
    // `loop` and `dip`: frames that run the code and then come back to
    // their own step, on the running loop.
    void start_loop(QForm cond, QForm body);
    void start_dip(QForm code, Value kept);
    Value next_token();
    // The token next_token would give, consumed, left where it is stored
    // (in a frame's body, which outlives the call); null for none.
    const Value* take_next_token();
    Value quote_token();
    // Names this VM numbers apart, for the tests of their reuse.
    size_t data_names_live() const { return data_names_.live(); }

    // Start-up: the core's built-in words, the bootstrap, then the given
    // library text. Words of the layers above are registered before this.
    void load_stdlib(std::string_view text);

    // A new environment below parent. Every environment of the VM is made
    // here, so that teardown can break the reference cycles that closures
    // stored in their own environment form.
    std::shared_ptr<Env> make_env(std::shared_ptr<Env> parent);

    // A scope's entry goes: its name is bound in one scope fewer.
    void unbind_local(const Word& w);

    // How often each fast path was taken: tests read them to see a guard
    // send the run the long way.
    struct FastPathCounts {
        uint64_t if_word = 0;
        uint64_t pure_bodies = 0;
        uint64_t library_loops = 0;
        uint64_t plain_loops = 0;
        // Inline ops whose guard looked past its one compare: at most once
        // per op after a change, where the op's words are intact.
        uint64_t inline_op_rechecks = 0;
    } fast_paths;
    // The library words given a fast path at start-up, by name: those run
    // as their pure body's steps and those whose loops run in place.
    std::vector<std::string> pure_body_words() const;
    std::vector<std::string> library_loop_words() const;

    ValueStack stack;
    InlineStack<Frame> frames;
    size_t run_base = 0;
    std::shared_ptr<Env> global_env;
    std::shared_ptr<Env> current_env;
    std::string stdlib_text;
    std::unique_ptr<VMExtension> extension;

private:
    // Per interned name: its global entry and how many live scopes bind it.
    struct GlobalSlot {
        Word* word = nullptr;
        uint32_t scopes = 0;
    };
    std::vector<GlobalSlot> globals_;
    GlobalSlot& slot_of(uint32_t id);
    // Entries bound under names without an interned id carry a number of
    // data_names_. Such a name may be interned later (a module loaded
    // after the binding), and the global table does not know the entry
    // under that id: while any such entry lives, ids interned after the
    // first of them was bound are looked up by text. indexed_ids_ is the
    // bound below which the table answers: its size, or less then.
    DataNames data_names_;
    uint32_t unnamed_entries_ = 0;
    uint32_t ids_known_ = UINT32_MAX;
    uint32_t indexed_ids_ = 0;
    void update_indexed_ids() {
        indexed_ids_ = static_cast<uint32_t>(std::min<size_t>(globals_.size(), ids_known_));
    }
    uint32_t name_entry(const PrehashedName& name);
    void forget_unnamed(uint32_t id);
    // Gives the frames that borrow w's body a reference of their own.
    void retire(Word& w);
    void bind_local(Word& w, uint32_t id);
    void replace_entry(Word& entry, Word fresh, bool global);

    // Loop and dip state, one entry per frame of those kinds, in order.
    struct Held {
        QForm first;
        QForm second;
        // A loop's condition and body as aim_at finds them, once: the two
        // Q-forms stay as they are while held.
        const Value* first_tokens = nullptr;
        const Value* second_tokens = nullptr;
        uint32_t first_length = 0;
        uint32_t second_length = 0;
        Value kept;
        bool in_body = false;
        // Which library loop this is (index + 1; 0: none), and its locals.
        uint8_t library_loop = 0;
        LoopLocals locals;
    };
    std::vector<Held> held_;
    // held_.size(), kept apart: a Held is no power of two in size, and the
    // depth checks ask on every push.
    size_t holders_ = 0;
    size_t holder_frames() const { return holders_; }
    void resume_holder();
    Held& push_holder(FrameKind kind);
    void decide_loop(Held& h);
    void push_loop_body(Held& h);
    bool next_loop_step_in_place(Frame& f);

    // Fast paths (fast_paths.cpp, fast_path_loops.cpp).
    FastPathState fast_;
    void count_library_change(int delta) { fast_.count_change(delta); }
    // The guard every fast path checks (see fast_paths.h): its two cheap
    // answers inline, the walk of the names apart.
    bool names_intact(const GuardedNames& names) const {
        if (fast_.library_changes == 0) return true;
        if (names.checked_at == fast_.epoch) return names.intact;
        return recheck_names(names);
    }
    bool recheck_names(const GuardedNames& names) const;
    void recognise_fast_paths();
    void recognise_library_loops();
    void recognise_inline_ops();
    Word* library_word(std::string_view name, std::string_view text);
    // The guard of an inline op: its words, and room for the frames a
    // library word's call would push, so that a depth error comes where it
    // would.
    bool inline_op_applies(InlineOp op) {
        return (fast_.inline_op_on[static_cast<size_t>(op)] || recheck_inline_op(op)) &&
               (!inline_op_is_library_word(op) || frame_room(kLibraryWordFrames));
    }
    bool recheck_inline_op(InlineOp op);
    bool room_for_library_body() const;
    // Runs op where it applies. A library word's op is its pure body's fast
    // path and counts as one where that path would count it: with code left
    // after it, so that its frame would have come on top of its caller's.
    [[gnu::always_inline]] bool try_inline_op(InlineOp op, bool code_follows) {
        if (!inline_op_applies(op) || !run_inline_op(op, stack)) return false;
        if (inline_op_is_library_word(op) && code_follows) ++fast_paths.pure_bodies;
        return true;
    }
    std::vector<uint32_t> reach_of(std::string_view name);
    bool run_fast_path(Word& w, size_t base);
    bool run_if_fast_path(size_t base);
    bool run_if_here(Frame& f, size_t base);
    bool pure_body_ready(const QForm& body, int depth);
    void make_steps(const QForm& body, std::vector<uint32_t>& trail, std::vector<FastPathStep>& out);
    void run_steps(const std::vector<FastPathStep>& steps);
    bool run_pure_body(const Word& w);
    bool run_sort_fast_path();
    bool run_range_fast_path();
    uint8_t library_loop_of(const QForm& cond, const QForm& body) const;
    bool find_locals(Held& h, const FastPathLoop& loop);
    // Whether the loop goes on, when that is known without running the
    // condition's frame.
    int fast_condition(Held& h);
    int condition_of(const Held& h, const FastPathLoop& loop) const;
    void start_library_body(Frame& f, Held& h);
    bool finish_library_body(Frame& f, Held& h);
    // Takes the running library loop body a step where its fast path
    // applies; false when its next token is to be run instead.
    bool resume_library_body();
    void push_held_code(const QForm& q, uint32_t name);

    std::vector<std::weak_ptr<Env>> envs_made_;
    size_t envs_prune_at_ = 64;

    std::pair<const std::string*, Word*> find_prehashed(const PrehashedName& key);
    // What every frame gives up as it goes: the body it borrows and the
    // state of its loop or dip.
    void release_top_frame() {
        Frame& top = frames.back();
        if (top.root) --top.root->borrowers;
        if (top.kind != FrameKind::Code) {
            held_.pop_back();
            --holders_;
        }
    }
    void pop_frame() {
        release_top_frame();
        Frame& top = frames.back();
        if (top.saved_env) current_env = std::move(top.saved_env);
        frames.pop_back();
    }
    void discard_frames_above(size_t base);
    // The tail pops of a frame push: finished frames above base.
    void pop_finished_frames(size_t base) {
        while (frames.size() > base && frames.back().finished_code()) pop_frame();
    }
    void check_depth();
    // Whether count more frames would stay below the frame limit.
    bool frame_room(size_t count) const { return frames.size() - holder_frames() + count < kMaxFrames; }
    // The most frames a library word run in place would have pushed.
    static constexpr size_t kLibraryWordFrames = 5;
    // The branch, read in the top frame's tokens, takes that frame over
    // where pushing its own frame would pop just that one: false where not.
    bool take_over_top_frame(const QForm& branch, uint32_t name, size_t base) {
        if ((branch.env && branch.env != current_env) || !tail_pop_is_top_only(base)) return false;
        // The branch lies in the tokens of the frame it replaces, which
        // keeps what keeps them alive.
        restart_frame(frames.back(), branch, name);
        return true;
    }
    // The frame runs in env, when given and not the current one, and gives
    // the current one back when it goes; env is copied only then.
    template <class E>
    void enter_env(Frame& f, E&& env) {
        if (env && env != current_env) {
            f.saved_env = std::move(current_env);
            current_env = std::forward<E>(env);
        }
    }
    // The one way a code frame goes on top: q's tokens, run under name, in
    // env as enter_env has it. What keeps the tokens alive (keep, root) is
    // the caller's to set.
    template <class E>
    Frame& push_code_frame(const QForm& q, uint32_t name, E&& env) {
        Frame& f = frames.emplace_back();
        aim_at(f, q);
        f.name = name;
        enter_env(f, std::forward<E>(env));
        return f;
    }
    // What a call does before it pushes: the tail pops, then the depth check.
    void make_room(size_t base) {
        pop_finished_frames(base);
        check_depth();
    }
    bool tail_pop_is_top_only(size_t base) const;
    // Runs of the loop in progress, nested in one another.
    uint32_t nested_runs_ = 0;
    void run_tokens(Frame& f, size_t base);
    uint32_t run_without_frame(const Value* tokens, uint32_t length);
    void record_frames(VeskError& e, size_t base) const;
    void call_word(Word& w, uint32_t name, size_t base);
    bool call_global_word(Word& w, uint32_t name, size_t base);
    // A frame for the Q-form token branch, read in place, found in the
    // frame at index source.
    void push_token_frame(const QForm& branch, size_t source, uint32_t name, size_t base);
    void run_nested(QForm body, uint32_t name, const std::shared_ptr<Env>& env);
    void finish_nested_run(size_t base, const std::shared_ptr<Env>& entry);
};

// The names frames get from the core itself, interned once before any VM
// runs.
struct FrameNames {
    uint32_t cond = intern_name("cond");
    uint32_t i = intern_name("i");
    uint32_t scope = intern_name("scope");
    uint32_t eval = intern_name("<eval>");
    uint32_t loop_cond = intern_name("loop-cond");
    uint32_t loop_body = intern_name("loop-body");
    uint32_t dip = intern_name("dip");
    uint32_t try_ = intern_name("try");
    uint32_t catch_ = intern_name("catch");
};
inline const FrameNames frame_names;

// Whether a symbol occurs in q at any depth.
bool qform_has_symbol(const QForm& q);

}  // namespace vesk
