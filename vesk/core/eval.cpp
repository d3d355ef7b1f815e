// The evaluator: frames with the tail-call rule and the frame limit, the run
// loop, the frames of `loop` and `dip`, nested runs that built-in words use to
// run code to completion, and the token-taking operations behind `next` and
// `'`.
//
// The run loop dispatches on a reference into the running frame's tokens
// rather than a copy of each token. That is safe because the tokens are kept
// alive as Frame describes and never changed in place; the reference is last
// used before anything that could pop the frame runs.
#include <pthread.h>

#include <cstdint>

#include "vesk/core/inline_ops.h"
#include "vesk/core/native_stack.h"
#include "vesk/core/reader.h"
#include "vesk/core/vm.h"
#include "vesk/core/words.h"

namespace vesk {

namespace {

[[noreturn]] void throw_depth_exceeded() {
    throw VeskError("maximum call depth exceeded (" + std::to_string(kMaxFrames) + ")");
}

}  // namespace

void VM::discard_frames_above(size_t base) {
    while (frames.size() > base) {
        release_top_frame();
        frames.pop_back();
    }
}

// The frames of loops and dips in progress are not counted: they stand for
// the nested runs those words used to be.
void VM::check_depth() {
    if (!frame_room(0)) throw_depth_exceeded();
}

void VM::push_frame(QForm body, uint32_t name, std::shared_ptr<Env> env, size_t base) {
    make_room(base);
    push_code_frame(body, name, std::move(env)).keep = std::move(body.items);
}

// Whether a push would pop exactly the finished top frame, restoring no
// environment, and then pass the depth check: the push may then take that
// frame over.
bool VM::tail_pop_is_top_only(size_t base) const {
    if (frames.empty() || !frames.back().finished_code() || frames.back().saved_env) return false;
    const size_t n = frames.size();
    if (n <= base || (n - 1 > base && frames[n - 2].finished_code())) return false;
    return n - 1 - holder_frames() < kMaxFrames;
}

// The commonest call, of a global word without environment, the way
// call_word makes it, with nothing to copy; false for any other word. A
// caller with tokens left has no tail pops to make.
[[gnu::always_inline]] inline bool VM::call_global_word(Word& w, uint32_t name, size_t base) {
    if (w.holder || name >= globals_.size() || globals_[name].word != &w) return false;
    // A global entry outlives the tail pops: the frame borrows its body.
    const QForm& body = get<QForm>(std::as_const(w.value));
    if (body.env) return false;
    if (!frames.empty() && !frames.back().finished()) {
        check_depth();
        push_code_frame(body, name, nullptr);
    } else if (tail_pop_is_top_only(base)) {
        Frame& f = frames.back();
        if (f.root) --f.root->borrowers;
        f.keep.reset();
        restart_frame(f, body, name);
    } else {
        make_room(base);
        push_code_frame(body, name, nullptr);
    }
    Frame& f = frames.back();
    f.root = &w;
    ++w.borrowers;
    return true;
}

void VM::call_word(Word& w, uint32_t name, size_t base) {
    if (call_global_word(w, name, base)) return;
    if (name < globals_.size() && globals_[name].word == &w) {
        // A global entry with an environment: the frame borrows its body
        // and enters the environment, so it never takes another's over.
        std::shared_ptr<Env> env = w.body_env();
        make_room(base);
        push_code_frame(get<QForm>(w.value), name, std::move(env)).root = &w;
        ++w.borrowers;
        return;
    }
    // A scope's entry may go with the scope in the tail pops: copied first.
    push_frame(get<QForm>(w.value), name, w.body_env(), base);
}

void VM::push_token_frame(const QForm& branch, size_t source, uint32_t name, size_t base) {
    if (source == frames.size() - 1 && take_over_top_frame(branch, name, base)) return;
    // The tail pops, handing the new frame the reference of the first frame
    // from the source down that has one, when that frame goes: branch stays
    // alive through them.
    std::shared_ptr<ValueVector> keep;
    Word* root = nullptr;
    bool owned = false;
    while (frames.size() > base && frames.back().finished_code()) {
        Frame& top = frames.back();
        if (!owned && frames.size() - 1 <= source && (top.keep || top.root)) {
            keep = std::move(top.keep);
            root = std::exchange(top.root, nullptr);
            owned = true;
        }
        pop_frame();
    }
    if (!frame_room(0)) {
        if (root) --root->borrowers;
        throw_depth_exceeded();
    }
    Frame& f = push_code_frame(branch, name, branch.env);
    f.root = root;
    f.keep = std::move(keep);
}

// Code of a loop or dip, borrowed from the state below it; like a nested
// run, without tail pops or depth check.
void VM::push_held_code(const QForm& q, uint32_t name) { push_code_frame(q, name, q.env); }

VM::Held& VM::push_holder(FrameKind kind) {
    frames.emplace_back().kind = kind;
    ++holders_;
    return held_.emplace_back();
}

void VM::start_loop(QForm cond, QForm body) {
    Held& h = push_holder(FrameKind::Loop);
    h.first = std::move(cond);
    h.second = std::move(body);
    h.library_loop = library_loop_of(h.first, h.second);
    h.first_tokens = h.first.begin();
    h.first_length = static_cast<uint32_t>(h.first.length);
    h.second_tokens = h.second.begin();
    h.second_length = static_cast<uint32_t>(h.second.length);
    decide_loop(h);
}

void VM::start_dip(QForm code, Value kept) {
    Held& h = push_holder(FrameKind::Dip);
    h.first = std::move(code);
    h.kept = std::move(kept);
    push_held_code(h.first, frame_names.dip);
}

// The loop on top goes on or ends: decided here when its condition can be
// known without running it, else by its condition's frame.
void VM::decide_loop(Held& h) {
    const int go = h.library_loop ? fast_condition(h) : -1;
    if (go == 0) {
        pop_frame();
    } else if (go == 1) {
        push_loop_body(h);
    } else {
        h.in_body = false;
        push_held_code(h.first, frame_names.loop_cond);
    }
}

// The code a loop or dip frame started has finished.
void VM::resume_holder() {
    Held& h = held_.back();
    if (frames.back().kind == FrameKind::Dip) {
        Value kept = std::move(h.kept);
        pop_frame();
        push(std::move(kept));
        return;
    }
    if (h.in_body) {
        decide_loop(h);
        return;
    }
    if (!is_truthy(pop())) {
        pop_frame();
        return;
    }
    push_loop_body(h);
}

// The fast path of a loop the library did not write, kept beside the run
// loop that takes it on every step: a frame that finished right above a
// loop frame is followed by the loop's condition or body. Where no
// environment is to be restored or switched, the frame is aimed at that
// code instead of being popped and a new one pushed. Anything the loop frame's own step would do otherwise
// (stop, fail, take a library loop's fast path) is left to it.
bool VM::next_loop_step_in_place(Frame& f) {
    const size_t n = frames.size();
    if (n < 2 || frames[n - 2].kind != FrameKind::Loop || f.saved_env || f.root) return false;
    Held& h = held_.back();
    if (h.library_loop) return false;
    if (h.in_body) {
        if (h.first.env && h.first.env != current_env) return false;
        h.in_body = false;
        f.tokens = h.first_tokens;
        f.length = h.first_length;
        f.name = frame_names.loop_cond;
    } else {
        if (stack.empty() || (h.second.env && h.second.env != current_env)) return false;
        const int64_t* flag = get_if<int64_t>(&std::as_const(stack.back()));
        if (flag ? *flag == 0 : !is_truthy(stack.back())) return false;
        stack.pop_back();
        h.in_body = true;
        f.tokens = h.second_tokens;
        f.length = h.second_length;
        f.name = frame_names.loop_body;
    }
    f.pos = 0;
    f.library_body = false;
    if (f.keep) f.keep.reset();
    ++fast_paths.plain_loops;
    return true;
}

Word& VM::word_for(const Symbol& sym) {
    Word* w = find_word(sym);
    if (!w) throw VeskError("undefined word: " + sym.name);
    return *w;
}

void VM::call_symbol(const Symbol& sym, size_t base) {
    Word& w = word_for(sym);
    // A symbol made from data may have no id; the entry has its name's.
    call_found(w, sym.id ? sym.id : w.name_id, base);
}

// The frames of this run, innermost first, for the call stack of an error
// leaving it; the runs it is nested in add theirs as it passes them.
void VM::record_frames(VeskError& e, size_t base) const {
    for (size_t k = frames.size(); k-- > base;) {
        const uint32_t name = frames[k].name;
        if (name == 0) continue;
        if (DataNames::holds(name)) {
            e.add_frame_text(data_names_.text(name));
        } else {
            e.frame_ids.push_back(name);
        }
    }
}

// Runs f's tokens up to the first one that may change the frames (a call
// that is not an inline op), or to its end: the tokens in between need no
// look at the frame stack.
[[gnu::always_inline]] inline void VM::run_tokens(Frame& f, size_t base) {
    const bool library_body = f.library_body;
    for (;;) {
        const Value& token = f.tokens[f.pos++];
        // Symbols of the words done inline are told apart before the kind.
        const InlineOp op = token.inline_op();
        if (op != InlineOp::None) {
            if (op == InlineOp::If) {
                if (inline_op_applies(op) && run_if_here(f, base)) return;
            } else if (try_inline_op(op, f.pos < f.length)) {
                if (f.pos >= f.length || library_body) return;
                continue;
            }
        }
        switch (token.kind()) {
        case Value::Sym: {
            const uint32_t id = token.symbol_id();
            // Words no scope shadows are most tokens: found at once.
            if (id < indexed_ids_) {
                const GlobalSlot& slot = globals_[id];
                if (slot.scopes == 0 && slot.word) {
                    const Word& w = *slot.word;
                    // A variable only pushes its value: the frames stay.
                    if (!w.builtin && !w.is_word && !w.holder) {
                        stack.push_back(w.value);
                        break;
                    }
                    if (w.is_word && w.fast_path == FastPath::None && call_global_word(*slot.word, id, base)) return;
                    call_found(*slot.word, id, base);
                    return;
                }
            }
            call_symbol(get<Symbol>(token), base);
            return;
        }
        case Value::Qform: {
            const QForm& q = get<QForm>(token);
            if (!q.env && current_env != global_env && qform_has_symbol(q)) {
                push(QForm{q.items, q.offset, q.length, current_env});
            } else {
                stack.push_back(token);
            }
            break;
        }
        default:
            stack.push_back(token);
            break;
        }
        if (f.pos >= f.length || library_body) return;
    }
}

// Runs tokens from the first while each is a literal other than a Q-form or
// a symbol whose inline op applies, the tokens that need no frame: the same
// as a frame running them would do, up to the first other one. Returns how
// many ran; none where a depth error could be near, so that the frame that
// then runs them meets it as before.
uint32_t VM::run_without_frame(const Value* tokens, uint32_t length) {
    // One more for the frame that would have run them.
    if (!frame_room(kLibraryWordFrames + 1)) return 0;
    uint32_t k = 0;
    for (; k < length; ++k) {
        const Value& token = tokens[k];
        if (token.kind() == Value::Sym) {
            const InlineOp op = token.inline_op();
            if (op == InlineOp::None || op == InlineOp::If || !try_inline_op(op, k + 1 < length)) break;
        } else if (token.kind() == Value::Qform) {
            break;
        } else {
            stack.push_back(token);
        }
    }
    return k;
}

void VM::run(size_t base) {
    const size_t saved_base = run_base;
    run_base = base;
    ++nested_runs_;
    try {
        while (frames.size() > base) {
            Frame& f = frames.back();
            if (f.finished()) {
                if (f.kind == FrameKind::Code) {
                    if (!next_loop_step_in_place(f)) pop_frame();
                } else {
                    resume_holder();
                }
                continue;
            }
            if (f.library_body && resume_library_body()) [[unlikely]] continue;
            run_tokens(f, base);
        }
    } catch (VeskError& e) {
        if (e.trace.empty()) record_frames(e, base);
        run_base = saved_base;
        if (--nested_runs_ == 0) e.close_trace();
        throw;
    } catch (...) {
        run_base = saved_base;
        --nested_runs_;
        throw;
    }
    run_base = saved_base;
    --nested_runs_;
}

void VM::run_qform(const QForm& q, std::string_view name, std::shared_ptr<Env> env) {
    run_nested(q, intern_name(name), env);
}

void VM::run_nested(QForm body, uint32_t name, const std::shared_ptr<Env>& env) {
    // Nested runs live on the native stack; refuse before it runs out.
    if (native_stack_exhausted()) throw_depth_exceeded();
    const size_t base = frames.size();
    const std::shared_ptr<Env> entry = current_env;
    push_code_frame(body, name, env).keep = std::move(body.items);
    finish_nested_run(base, entry);
}

// Runs the frames above base to the end; whatever happens, the frames go
// and the environment is entry's again.
void VM::finish_nested_run(size_t base, const std::shared_ptr<Env>& entry) {
    try {
        run(base);
    } catch (...) {
        discard_frames_above(base);
        current_env = entry;
        throw;
    }
    current_env = entry;
}

void VM::eval_source(std::string_view text, const std::string& source_name) {
    QForm q = parse_source(text, source_name);
    run_qform(q, source_name, nullptr);
}

void VM::eval_value(const Value& v) {
    switch (v.kind()) {
    case Value::Qform: {
        const QForm& q = get<QForm>(v);
        run_nested(q, frame_names.eval, q.env);
        return;
    }
    case Value::String:
        run_nested(parse_source(get<std::string>(v), "<eval>", NameIds::KnownOnly), frame_names.eval, nullptr);
        return;
    case Value::Sym: {
        // Whatever the word pushes runs to completion here: there is no
        // run loop of the caller's to take it over.
        if (native_stack_exhausted()) throw_depth_exceeded();
        const Symbol& sym = get<Symbol>(v);
        Word& w = word_for(sym);
        const size_t base = frames.size();
        const std::shared_ptr<Env> entry = current_env;
        try {
            call_found(w, sym.id ? sym.id : w.name_id, base);
        } catch (...) {
            discard_frames_above(base);
            current_env = entry;
            throw;
        }
        if (frames.size() > base) finish_nested_run(base, entry);
        return;
    }
    default:
        throw VeskError("eval expects Q-form, string, or symbol");
    }
}

const Value* VM::take_next_token() {
    if (frames.empty()) return nullptr;
    for (size_t i = frames.size() - 1; i-- > 0;) {
        Frame& f = frames[i];
        if (!f.finished()) return &f.tokens[f.pos++];
    }
    Frame& top = frames.back();
    if (!top.finished()) return &top.tokens[top.pos++];
    return nullptr;
}

Value VM::next_token() {
    const Value* token = take_next_token();
    return token ? *token : Value(Nil{});
}

Value VM::quote_token() {
    if (frames.empty()) throw VeskError("unexpected end of token stream");
    Frame& top = frames.back();
    if (top.finished()) throw VeskError("expected token after \"'\"");
    return top.tokens[top.pos++];
}

bool qform_has_symbol(const QForm& q) {
    // Code blocks nearly always show a symbol at their top level, which
    // spares the work list and its allocation.
    for (const Value& v : q) {
        if (v.kind() == Value::Sym) return true;
    }
    // Explicit work list: literals may nest deeper than the native stack.
    std::vector<const QForm*> work{&q};
    while (!work.empty()) {
        const QForm* cur = work.back();
        work.pop_back();
        for (const Value& v : *cur) {
            if (v.kind() == Value::Sym) return true;
            if (v.kind() == Value::Qform) work.push_back(&get<QForm>(v));
        }
    }
    return false;
}

}  // namespace vesk
