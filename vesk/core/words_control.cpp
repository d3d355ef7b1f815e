// Control, reflection and definition words, and the word-name check that the
// definition words share with `use` and `dlsym`.
//
// Two ways of running code meet here. `i`, `cond` and `scope` push a frame on
// the running loop and return, so they are free in tail position; `loop` and
// `dip` push frames that keep their caller's frame and come back to their
// own step when the code is done; `try` runs its code to completion in a
// nested loop, which bounds its own native depth. Nothing in this file
// recurses natively otherwise.
#include <optional>
#include <string>
#include <utility>

#include "vesk/core/error.h"
#include "vesk/core/reader.h"
#include "vesk/core/vm.h"
#include "vesk/core/word_name.h"
#include "vesk/core/words.h"

namespace vesk {

std::string word_name_arg(const Value& v, std::string_view word) { return std::string(word_name_key(v, word).name); }

PrehashedName word_name_key(const Value& v, std::string_view word) {
    switch (v.kind()) {
    case Value::Sym: {
        const Symbol& sym = get<Symbol>(v);
        return {sym.name, sym.hash, sym.id};
    }
    case Value::String: {
        const std::string& s = get<std::string>(v);
        return {s, Symbol::hash_of(s)};
    }
    default:
        throw VeskError(std::string(word) + " expects symbol or string word name");
    }
}

namespace {

enum class RunVia { I, Cond };

// cond's choice: pops flag, then, else; the branch not taken is dropped.
// The chosen value is moved straight out of its stack slot, since `if`
// makes this one of the hottest paths of every program.
Value choose_branch(VM& vm) {
    auto& st = vm.stack;
    if (st.size() < 3) {
        // Fails as the three pops would, taking what they would have taken.
        vm.pop();
        vm.pop();
        vm.pop();
    }
    const size_t n = st.size();
    const bool flag = is_truthy(st[n - 1]);
    Value chosen = std::move(st[flag ? n - 2 : n - 3]);
    st.resize(n - 3);
    return chosen;
}

// What `i` and `cond` do with the value they act on. A symbol naming `i` or
// `cond` itself is followed here in a loop rather than by calling the
// handler: a stack holding a million such symbols would otherwise nest a
// million native calls.
void act_on(VM& vm, Value x, RunVia via) {
    for (;;) {
        switch (x.kind()) {
        case Value::Qform: {
            QForm q = get<QForm>(std::move(x));
            auto env = q.env;
            vm.push_frame(std::move(q), via == RunVia::I ? frame_names.i : frame_names.cond, std::move(env),
                          vm.run_base);
            return;
        }
        case Value::String:
            if (via == RunVia::I) {
                QForm q = parse_source(get<std::string>(std::as_const(x)), "<eval>", NameIds::KnownOnly);
                vm.push_frame(std::move(q), frame_names.eval, nullptr, vm.run_base);
                return;
            }
            break;
        case Value::Sym: {
            const Symbol& sym = get<Symbol>(std::as_const(x));
            Word& w = vm.word_for(sym);
            if (w.builtin == &w_i) {
                x = vm.pop();
                via = RunVia::I;
                continue;
            }
            if (w.builtin == &w_cond) {
                x = choose_branch(vm);
                via = RunVia::Cond;
                continue;
            }
            vm.call_found(w, sym.id ? sym.id : w.name_id, vm.run_base);
            return;
        }
        default:
            break;
        }
        if (via == RunVia::I) throw VeskError("i expects Q-form, string, or symbol");
        vm.push(std::move(x));
        return;
    }
}

QForm pop_qform(VM& vm, std::string_view ctx) {
    Value v = vm.pop();
    return take_qform(v, ctx);
}

void define_from_stack(VM& vm, std::string_view word, bool may_be_word, bool local) {
    Value value = vm.pop();
    const Value name = vm.pop();
    const bool is_word = may_be_word && value.kind() == Value::Qform;
    vm.define(word_name_key(name, word), std::move(value), is_word, local);
}

}  // namespace

void w_i(VM& vm) { act_on(vm, vm.pop(), RunVia::I); }

void w_cond(VM& vm) { act_on(vm, choose_branch(vm), RunVia::Cond); }

void w_loop(VM& vm) {
    QForm body = pop_qform(vm, "loop");
    QForm cond = pop_qform(vm, "loop");
    vm.start_loop(std::move(cond), std::move(body));
}

void w_dip(VM& vm) {
    QForm q = pop_qform(vm, "dip");
    Value x = vm.pop();
    vm.start_dip(std::move(q), std::move(x));
}

void w_try(VM& vm) {
    const QForm handler = pop_qform(vm, "try");
    const QForm body = pop_qform(vm, "try");
    const size_t depth = vm.stack.size();
    std::optional<std::string> caught;
    try {
        vm.run_qform(body, frame_names.try_, body.env);
    } catch (VeskError& e) {
        caught = std::move(e.message);
    }
    if (!caught) return;
    // The handler runs outside the catch block so that an error in it (or a
    // try nested in it) does not stack live exception objects.
    if (vm.stack.size() > depth) vm.stack.resize(depth);
    vm.push(std::move(*caught));
    vm.run_qform(handler, frame_names.catch_, handler.env);
}

void w_throw(VM& vm) { throw VeskError(tostr_value(vm.pop())); }

void w_quote(VM& vm) { vm.push(vm.quote_token()); }

void w_next(VM& vm) {
    if (const Value* token = vm.take_next_token()) {
        vm.stack.push_back(*token);
    } else {
        vm.push(Nil{});
    }
}

void w_type(VM& vm) {
    const int64_t code = type_code(vm.peek(0));
    vm.push(code);
}

void w_sym(VM& vm) {
    Value x = vm.pop();
    switch (x.kind()) {
    case Value::Sym:
        vm.push(std::move(x));
        return;
    case Value::String:
        vm.push(Symbol::from_data(get<std::string>(std::move(x))));
        return;
    default:
        throw VeskError("sym expects string or symbol");
    }
}

void w_parse(VM& vm) {
    const Value v = vm.pop();
    vm.push(parse_source(expect_string(v, "parse"), "<parse>", NameIds::KnownOnly));
}

void w_tostr(VM& vm) {
    Value x = vm.pop();
    if (x.kind() == Value::String) {
        vm.push(std::move(x));
        return;
    }
    vm.push(tostr_value(x));
}

void w_repr(VM& vm) { vm.push(repr_value(vm.pop())); }

void w_tonum(VM& vm) {
    Value x = vm.pop();
    switch (x.kind()) {
    case Value::Int:
    case Value::Double:
        vm.push(std::move(x));
        return;
    case Value::String: {
        std::optional<Value> n = parse_number(get<std::string>(std::as_const(x)));
        vm.push(n ? std::move(*n) : Value(Nil{}));
        return;
    }
    default:
        vm.push(Nil{});
        return;
    }
}

void w_defw(VM& vm) { define_from_stack(vm, "defw", true, false); }

void w_defv(VM& vm) { define_from_stack(vm, "defv", false, false); }

void w_ldef(VM& vm) { define_from_stack(vm, "ldef", true, true); }

void w_lvar(VM& vm) { define_from_stack(vm, "lvar", false, true); }

void w_scope(VM& vm) {
    QForm q = pop_qform(vm, "scope");
    // The parent is the environment current at the call, before the push's
    // tail pops can switch back to an outer one.
    auto env = vm.make_env(vm.current_env);
    vm.push_frame(std::move(q), frame_names.scope, std::move(env), vm.run_base);
}

void w_clos(VM& vm) {
    QForm q = pop_qform(vm, "clos");
    q.env = vm.current_env;
    vm.push(std::move(q));
}

void w_hasw(VM& vm) {
    const std::string name = word_name_arg(vm.pop(), "hasw");
    vm.push(int64_t{vm.has_word(name) ? 1 : 0});
}

void w_getw(VM& vm) {
    std::string name = word_name_arg(vm.pop(), "getw");
    const Word* w = vm.find_word(name);
    if (!w) {
        vm.push(Nil{});
    } else if (w->builtin) {
        vm.push(Symbol(std::move(name)));
    } else {
        vm.push(w->bound_value());
    }
}

void w_delw(VM& vm) {
    const std::string name = word_name_arg(vm.pop(), "delw");
    vm.delete_word(name);
}

void w_words(VM& vm) {
    std::vector<std::string> names = vm.word_names();
    ValueVector items;
    items.reserve(names.size());
    for (auto& n : names) items.emplace_back(std::move(n));
    vm.push(QForm::from_vector(std::move(items)));
}

}  // namespace vesk
