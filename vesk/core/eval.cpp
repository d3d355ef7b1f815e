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

#include "vesk/core/native_stack.h"
#include "vesk/core/reader.h"
#include "vesk/core/vm.h"

namespace vesk {

namespace {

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
    pop_finished_frames(base);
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
        if (w->shortcut != Shortcut::None && run_shortcut(*w, sym.name, base)) return;
        push_frame(body, sym.name, w->body_env(), base);
    } else {
        push(w->bound_value());
    }
}

void VM::run(size_t base) {
    const size_t saved_base = run_base;
    run_base = base;
    try {
        while (frames.size() > base) {
            Frame& f = frames.back();
            if (f.finished()) {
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
            std::shared_ptr<Env> env = w->body_env();
            run_qform(body, sym.name, std::move(env));
        } else {
            push(w->bound_value());
        }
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
        if (!f.finished()) return &(*f.body.items)[f.body.offset + f.pos++];
    }
    Frame& top = frames.back();
    if (!top.finished()) return &(*top.body.items)[top.body.offset + top.pos++];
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
