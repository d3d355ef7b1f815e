// The VM record: construction and teardown, the data stack and the word
// dictionary. The run loop that drives it lives in eval.cpp.
#include "vesk/core/vm.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "vesk/core/builtins.h"
#include "vesk/core/embedded_scripts.h"
#include "vesk/core/reader.h"

namespace vesk {

Env::~Env() {
    std::shared_ptr<Env> up = std::move(parent);
    while (up && up.use_count() == 1) {
        std::shared_ptr<Env> next = std::move(up->parent);
        up = std::move(next);
    }
}

VM::VM() {
    global_env = make_env(nullptr);
    current_env = global_env;
}

std::shared_ptr<Env> VM::make_env(std::shared_ptr<Env> parent) {
    auto env = std::make_shared<Env>();
    env->parent = std::move(parent);
    env->id = next_env_id_++;
    if (envs_made_.size() >= envs_prune_at_) {
        std::erase_if(envs_made_, [](const std::weak_ptr<Env>& w) { return w.expired(); });
        envs_prune_at_ = std::max<size_t>(64, envs_made_.size() * 2);
    }
    envs_made_.push_back(env);
    return env;
}

VM::~VM() {
    // The extension first: its resources (callbacks, the event loop) may
    // point into this VM.
    extension.reset();
    // A closure kept in its own environment holds that environment alive;
    // emptying every environment releases such cycles.
    for (auto& weak : envs_made_) {
        if (auto env = weak.lock()) {
            auto words = std::move(env->words);
            env->words.clear();
        }
    }
}

Value VM::pop() {
    if (stack.empty()) throw VeskError("stack underflow");
    Value v = std::move(stack.back());
    stack.pop_back();
    return v;
}

Value& VM::peek(size_t n) {
    if (n >= stack.size()) throw VeskError("stack underflow");
    return stack[stack.size() - 1 - n];
}

Word* VM::find_word(std::string_view name) {
    return find_prehashed({name, Symbol::hash_of(name)}).second;
}

Word* VM::find_word_uncached(const Symbol& sym, LookupCacheEntry* way) {
    Word* word = find_prehashed({sym.name, sym.hash}).second;
    if (word) {
        way[1] = way[0];
        way[0] = {sym.id, current_env->id, name_generations_[sym.hash % kNameGroups], word};
    }
    return word;
}

std::pair<const std::string*, Word*> VM::find_prehashed(const PrehashedName& key) {
    for (Env* env = current_env.get(); env; env = env->parent.get()) {
        auto it = env->words.find(key);
        if (it != env->words.end()) return {&it->first, &it->second};
    }
    return {nullptr, nullptr};
}

void VM::forget_name(size_t hash) {
    ++dictionary_generation_;
    ++name_generations_[hash % kNameGroups];
}

void VM::register_builtin(std::string_view name, BuiltinFn fn) {
    auto [it, inserted] = global_env->words.try_emplace(std::string(name));
    if (inserted) forget_name(Symbol::hash_of(name));
    if (it->second.shortcut != Shortcut::None) ++dictionary_generation_;
    it->second = Word{fn, Nil{}, false};
}

void VM::define(const PrehashedName& name, Value value, bool is_word, bool local) {
    Env& target = local ? *current_env : *global_env;
    if (local && is_word && value.kind() == Value::Qform) {
        auto& q = get<QForm>(value);
        if (!q.env) q.env = current_env;
    }
    // A scope's Q-form that closes over that very scope holds it through
    // the entry instead (the global environment lives as long as the VM).
    Env* holder = nullptr;
    if (&target != global_env.get() && value.kind() == Value::Qform) {
        auto& q = get<QForm>(value);
        if (q.env.get() == &target) {
            q.env.reset();
            holder = &target;
        }
    }
    // Loops rebind the same locals every round: look before making a key.
    auto it = target.words.find(name);
    if (it == target.words.end()) {
        it = target.words.try_emplace(std::string(name.name)).first;
        forget_name(name.hash);
    }
    if (it->second.shortcut != Shortcut::None) ++dictionary_generation_;
    it->second = Word{nullptr, std::move(value), is_word};
    it->second.holder = holder;
}

bool VM::delete_word(std::string_view name) {
    for (Env* env = current_env.get(); env; env = env->parent.get()) {
        auto it = env->words.find(name);
        if (it != env->words.end()) {
            env->words.erase(it);
            forget_name(Symbol::hash_of(name));
            return true;
        }
    }
    return false;
}

std::vector<std::string> VM::word_names() const {
    std::set<std::string> names;
    for (const Env* env = current_env.get(); env; env = env->parent.get()) {
        for (const auto& entry : env->words) names.insert(entry.first);
    }
    return {names.begin(), names.end()};
}

namespace {

// The embedded scripts are read once per process and then shared by every
// VM, workers included. Sharing is sound because a vector that more than one
// value holds is never changed in place, and these stay held by the cache.
const QForm& parsed_bootstrap() {
    static const QForm q = parse_source(bootstrap_source(), "<bootstrap>");
    return q;
}

const QForm& parsed_stdlib() {
    static const QForm q = parse_source(stdlib_source(), "<stdlib>");
    return q;
}

}  // namespace

void VM::load_stdlib(std::string_view text) {
    stdlib_text = std::string(text);
    register_builtins(*this);
    run_qform(parsed_bootstrap(), "<bootstrap>", nullptr);
    if (text.empty()) return;
    if (text == stdlib_source()) {
        run_qform(parsed_stdlib(), "<stdlib>", nullptr);
    } else {
        eval_source(text, "<stdlib>");
    }
    recognise_shortcuts();
}

}  // namespace vesk
