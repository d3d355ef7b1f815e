// The evaluator: frames with the tail-call rule and the frame limit, the run
// loop, nested runs that built-in words use to run code to completion, and the
// token-taking operations behind `next` and `'`.
//
// The run loop dispatches on a reference into the running frame's body rather
// than a copy of each token. That is safe because a body's element vector is
// shared by the frame and never changed in place; the reference is last used
// before anything that could pop the frame runs.
#include <pthread.h>

#include <cstdint>

#include "native_stack.h"
#include "reader.h"
#include "vm.h"
#include "words.h"

namespace vesk {

namespace {

constexpr size_t kMaxFrames = 100000;

[[noreturn]] void throw_depth_exceeded() {
    throw VeskError("maximum call depth exceeded (" + std::to_string(kMaxFrames) + ")");
}

}  // namespace

void VM::pop_frame() {
    Frame& top = frames.back();
    if (top.saved_env) current_env = std::move(top.saved_env);
    frames.pop_back();
}

void VM::push_frame(QForm body, std::string_view name, std::shared_ptr<Env> env, size_t base) {
    // Taken before the tail pops, which may free the text name points into.
    FrameName own_name(name);
    while (frames.size() > base && frames.back().pos >= frames.back().body.length) pop_frame();
    if (frames.size() >= kMaxFrames) throw_depth_exceeded();
    Frame& f = frames.emplace_back(std::move(body), size_t{0}, std::move(own_name), nullptr);
    if (env && env != current_env) {
        f.saved_env = std::move(current_env);
        current_env = std::move(env);
    }
}

void VM::dispatch_word(const Symbol& sym, size_t base) {
    Word* w = find_word(sym);
    if (!w) throw VeskError("undefined word: " + sym.name);
    if (w->builtin) {
        w->builtin(*this);
    } else if (w->is_word) {
        const QForm& body = get<QForm>(w->value);
        if (w->stack_shorthand && run_shorthand_inline(body, sym.name)) return;
        if (body.items == if_body_ && !body.env && body.offset == 0 && run_if_inline(base)) return;
        push_frame(body, sym.name, body.env, base);
    } else {
        push(w->value);
    }
}

void VM::run(size_t base) {
    const size_t saved_base = run_base;
    run_base = base;
    try {
        while (frames.size() > base) {
            Frame& f = frames.back();
            if (f.pos >= f.body.length) {
                pop_frame();
                continue;
            }
            const Value& token = (*f.body.items)[f.body.offset + f.pos++];
            switch (token.kind()) {
            case Value::Sym:
                dispatch_word(get<Symbol>(token), base);
                break;
            case Value::Qform: {
                const QForm& q = get<QForm>(token);
                if (!q.env && current_env != global_env && qform_has_symbol(q)) {
                    push(QForm{q.items, q.offset, q.length, current_env});
                } else {
                    push(token);
                }
                break;
            }
            default:
                push(token);
                break;
            }
        }
    } catch (VeskError& e) {
        if (e.trace.empty()) e.trace = call_stack_names();
        run_base = saved_base;
        throw;
    } catch (...) {
        run_base = saved_base;
        throw;
    }
    run_base = saved_base;
}

void VM::run_qform(const QForm& q, std::string_view name, std::shared_ptr<Env> env) {
    run_nested(q, name, env);
}

void VM::run_qform_borrowed(const QForm& q, std::string_view name, const std::shared_ptr<Env>& env) {
    // A view without ownership: its copies count no references.
    std::shared_ptr<ValueVector> view(std::shared_ptr<ValueVector>(), q.items.get());
    run_nested(QForm{std::move(view), q.offset, q.length, nullptr}, name, env);
}

void VM::run_nested(QForm body, std::string_view name, const std::shared_ptr<Env>& env) {
    // Nested runs live on the native stack; refuse before it runs out.
    if (native_stack_exhausted()) throw_depth_exceeded();
    const size_t base = frames.size();
    Frame& f = frames.emplace_back(std::move(body), size_t{0}, name, nullptr);
    if (env && env != current_env) {
        f.saved_env = std::move(current_env);
        current_env = env;
    }
    // Every frame that switches environments restores them when it goes, so
    // a run that ends normally is back in the entry environment.
    try {
        run(base);
    } catch (...) {
        // The lowest frame that switched away from the entry environment
        // holds it; no frame below it switched.
        for (size_t i = base; i < frames.size(); ++i) {
            if (frames[i].saved_env) {
                current_env = std::move(frames[i].saved_env);
                break;
            }
        }
        while (frames.size() > base) frames.pop_back();
        throw;
    }
}

void VM::eval_source(std::string_view text, const std::string& source_name) {
    QForm q = parse_source(text, source_name);
    run_qform(q, source_name, nullptr);
}

void VM::eval_value(const Value& v) {
    switch (v.kind()) {
    case Value::Qform: {
        const QForm& q = get<QForm>(v);
        run_qform(q, "<eval>", q.env);
        return;
    }
    case Value::String:
        run_qform(parse_source(get<std::string>(v), "<eval>"), "<eval>", nullptr);
        return;
    case Value::Sym: {
        const Symbol& sym = get<Symbol>(v);
        Word* w = find_word(sym);
        if (!w) throw VeskError("undefined word: " + sym.name);
        if (w->builtin) {
            w->builtin(*this);
        } else if (w->is_word) {
            QForm body = get<QForm>(w->value);
            std::shared_ptr<Env> env = body.env;
            run_qform(body, sym.name, std::move(env));
        } else {
            push(w->value);
        }
        return;
    }
    default:
        throw VeskError("eval expects Q-form, string, or symbol");
    }
}

namespace {

// Built-ins that only rearrange the data stack: they read no token, frame
// or environment, so a body made of them runs the same with or without a
// frame of its own, apart from the call stack of an error.
bool is_stack_builtin(BuiltinFn fn) {
    return fn == &w_dup || fn == &w_drop || fn == &w_swap || fn == &w_pick || fn == &w_roll;
}

}  // namespace

void VM::recognise_shortcuts() {
    // Only the library's own bodies qualify, word for word.
    auto library_body = [this](std::string_view name, std::string_view text) {
        Word* w = find_word(name);
        if (!w || !w->is_word) return std::shared_ptr<ValueVector>();
        const QForm& body = get<QForm>(w->value);
        if (body.env || body.offset != 0 || repr_qform(body) != text) return std::shared_ptr<ValueVector>();
        return body.items;
    };
    if_body_ = library_body("if", "[ next next swap rot cond ]");
    rot_body_ = library_body("rot", "[ 2 roll ]");
    if (!rot_body_) if_body_.reset();

    for (auto& [name, w] : global_env->words) {
        const auto* body = get_if<QForm>(&w.value);
        if (!w.is_word || !body || body->env || body->empty() || body->length > 4) continue;
        bool plain = true;
        for (const Value& token : *body) {
            const Word* inner = token.kind() == Value::Sym ? find_word(get<Symbol>(token)) : nullptr;
            plain = plain && (token.kind() == Value::Int || (inner && is_stack_builtin(inner->builtin)));
        }
        w.stack_shorthand = plain;
    }
}

// A shorthand word (see Word) run in place. With tokens left in the calling
// frame its push would pop no frame, so the words are looked up where the
// frame would run them; any that no longer names a stack built-in, or a
// depth error on the way, sends the call the long way. An error of a
// built-in gets the call stack it would have had inside the frame.
bool VM::run_shorthand_inline(const QForm& body, std::string_view name) {
    const Frame& top = frames.back();
    if (top.pos >= top.body.length || frames.size() + 1 >= kMaxFrames) return false;
    for (const Value& token : body) {
        if (token.kind() != Value::Sym) continue;
        const Word* w = find_word(get<Symbol>(token));
        if (!w || !is_stack_builtin(w->builtin)) return false;
    }
    try {
        for (const Value& token : body) {
            if (token.kind() == Value::Int) {
                stack.emplace_back(*get_if<int64_t>(&token));
            } else {
                find_word(get<Symbol>(token))->builtin(*this);
            }
        }
    } catch (VeskError& e) {
        if (e.trace.empty()) {
            e.trace = call_stack_names();
            if (!name.empty()) e.trace.emplace_back(name);
        }
        throw;
    }
    return true;
}

bool VM::find_if_words() {
    IfWords& w = if_words_;
    if (w.env_id == current_env->id && w.generation == dictionary_generation_) return true;
    const Value* code = if_body_->data();
    auto find = [this](const Value& token) { return find_word(get<Symbol>(token)); };
    w = {current_env->id, dictionary_generation_, find(code[0]), find(code[2]), find(code[3]),
         find(code[4]), find((*rot_body_)[1])};
    if (w.next && w.swap && w.rot && w.cond && w.roll) return true;
    w.env_id = 0;
    return false;
}

// `if` is the library word `next next swap rot cond` (`rot` being `2 roll`):
// its frame takes the caller's next two tokens and leaves the chosen one to
// `cond`, which pushes it as a frame once the if frame is gone. When the
// chosen token is a Q-form and the words involved still mean what they did
// at start-up, this does the same steps without the two frames and eight
// dispatches: same positions, stack and frame names. Anything else,
// including a depth error on the way, goes the long way.
bool VM::run_if_inline(size_t base) {
    if (stack.empty() || frames.size() + 1 >= kMaxFrames) return false;
    // With tokens left in the calling frame, the if frame's push pops no
    // frame, so its words are looked up in the current environment.
    Frame* a = &frames.back();
    if (a->pos >= a->body.length) return false;
    if (!find_if_words()) return false;
    const IfWords& w = if_words_;
    const auto* rot_body = get_if<QForm>(&w.rot->value);
    if (w.next->builtin != &w_next || w.swap->builtin != &w_swap || w.cond->builtin != &w_cond ||
        w.roll->builtin != &w_roll || !w.rot->is_word || !rot_body || rot_body->items != rot_body_ ||
        rot_body->env || rot_body->offset != 0 || rot_body->length != 2) {
        return false;
    }

    // The two tokens the `next`s would take.
    const size_t a_pos = a->pos;
    Frame* b = a;
    size_t b_pos = a_pos + 1;
    if (b_pos >= b->body.length) {
        size_t below = frames.size() - 1;
        while (below > 0 && frames[below - 1].pos >= frames[below - 1].body.length) --below;
        if (below == 0) return false;
        b = &frames[below - 1];
        b_pos = b->pos;
    }
    const Value& chosen = is_truthy(stack.back()) ? a->body.at(a_pos) : b->body.at(b_pos);
    if (chosen.kind() != Value::Qform) return false;

    QForm branch = get<QForm>(chosen);
    ++a->pos;
    ++b->pos;
    stack.pop_back();
    std::shared_ptr<Env> env = branch.env;
    push_frame(std::move(branch), "cond", std::move(env), base);
    return true;
}

const Value* VM::take_next_token() {
    if (frames.empty()) return nullptr;
    for (size_t i = frames.size() - 1; i-- > 0;) {
        Frame& f = frames[i];
        if (f.pos < f.body.length) return &(*f.body.items)[f.body.offset + f.pos++];
    }
    Frame& top = frames.back();
    if (top.pos < top.body.length) return &(*top.body.items)[top.body.offset + top.pos++];
    return nullptr;
}

Value VM::next_token() {
    const Value* token = take_next_token();
    return token ? *token : Value(Nil{});
}

Value VM::quote_token() {
    if (frames.empty()) throw VeskError("unexpected end of token stream");
    Frame& top = frames.back();
    if (top.pos >= top.body.length) throw VeskError("expected token after \"'\"");
    return (*top.body.items)[top.body.offset + top.pos++];
}

std::vector<std::string> VM::call_stack_names() const {
    std::vector<std::string> names;
    for (const Frame& f : frames) {
        if (!f.name.empty()) names.emplace_back(f.name.view());
    }
    return names;
}

bool qform_has_symbol(const QForm& q) {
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
