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

namespace {

// What a scope holds that can end other scopes: its entries (closures over
// other scopes) and its parent.
struct ScopeRemains {
    decltype(Env::words) words;
    std::shared_ptr<Env> parent;
};

// Set while a scope dies on this thread: scopes that end meanwhile leave
// their remains here instead of dying inside it.
thread_local std::vector<ScopeRemains>* dying_scopes = nullptr;

}  // namespace

Env::~Env() {
    if (owner) {
        for (const auto& entry : words) owner->unbind_local(entry.second);
    }
    if (dying_scopes) {
        dying_scopes->push_back({std::move(words), std::move(parent)});
        return;
    }
    std::vector<ScopeRemains> work;
    dying_scopes = &work;
    words.clear();
    parent.reset();
    while (!work.empty()) {
        ScopeRemains remains = std::move(work.back());
        work.pop_back();
        // remains die here and may add more to work.
    }
    dying_scopes = nullptr;
}

VM::VM() {
    global_env = make_env(nullptr);
    global_env->owner = nullptr;
    current_env = global_env;
    // Id 0 is no name: always looked up the long way.
    slot_of(0).scopes = 1;
}

std::shared_ptr<Env> VM::make_env(std::shared_ptr<Env> parent) {
    auto env = std::make_shared<Env>();
    env->parent = std::move(parent);
    env->owner = this;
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
    discard_frames_above(0);
    // Scopes stop reporting to this VM before any entry goes: emptying one
    // may end another, whose entries' names the global table no longer
    // tells apart. That includes scopes that outlive this (in values a
    // foreign caller still holds).
    for (auto& weak : envs_made_) {
        if (auto env = weak.lock()) env->owner = nullptr;
    }
    // A closure kept in its own environment holds that environment alive;
    // emptying every environment releases such cycles.
    for (auto& weak : envs_made_) {
        if (auto env = weak.lock()) {
            auto words = std::move(env->words);
            env->words.clear();
        }
    }
}

void VM::throw_stack_underflow() { throw VeskError("stack underflow"); }

Value& VM::peek(size_t n) {
    if (n >= stack.size()) throw_stack_underflow();
    return stack[stack.size() - 1 - n];
}

Word* VM::find_word(std::string_view name) {
    return find_prehashed({name, Symbol::hash_of(name)}).second;
}

std::pair<const std::string*, Word*> VM::find_prehashed(const PrehashedName& key) {
    for (Env* env = current_env.get(); env; env = env->parent.get()) {
        auto it = env->words.find(key);
        if (it != env->words.end()) return {&it->first, &it->second};
    }
    return {nullptr, nullptr};
}

VM::GlobalSlot& VM::slot_of(uint32_t id) {
    if (id >= globals_.size()) {
        globals_.resize(std::max<size_t>(id + 1, globals_.size() * 2));
        update_indexed_ids();
    }
    return globals_[id];
}

void VM::bind_local(Word& w, uint32_t id) {
    w.name_id = id;
    GlobalSlot& slot = slot_of(id);
    ++slot.scopes;
    if (slot.word && slot.word->pristine) count_library_change(1);
}

void VM::unbind_local(const Word& w) {
    if (DataNames::holds(w.name_id)) {
        forget_unnamed(w.name_id);
        return;
    }
    if (w.name_id >= globals_.size()) return;
    GlobalSlot& slot = globals_[w.name_id];
    --slot.scopes;
    if (slot.word && slot.word->pristine) count_library_change(-1);
}

// The id a new entry for name is bound under: the name's interned id, else
// a number of its own.
uint32_t VM::name_entry(const PrehashedName& name) {
    if (name.id) return name.id;
    const KnownName known = find_interned_name_counted(name.name);
    if (known.id) return known.id;
    if (unnamed_entries_++ == 0) {
        ids_known_ = known.interned + 1;
        update_indexed_ids();
    }
    return data_names_.add(name.name);
}

void VM::forget_unnamed(uint32_t id) {
    if (data_names_.release(id)) {
        std::vector<uint32_t> shown;
        for (const Frame& f : frames) {
            if (DataNames::holds(f.name)) shown.push_back(f.name);
        }
        data_names_.reuse(std::move(shown), frames.size());
    }
    if (--unnamed_entries_ == 0) {
        ids_known_ = UINT32_MAX;
        update_indexed_ids();
    }
}

void VM::retire(Word& w) {
    if (w.borrowers == 0) return;
    const QForm& body = get<QForm>(w.value);
    for (Frame& f : frames) {
        if (f.root == &w) {
            f.root = nullptr;
            f.keep = body.items;
        }
    }
    w.borrowers = 0;
}

// Every change of an entry's content comes through here, so that frames
// running the old body keep it and the library's guard hears of it.
void VM::replace_entry(Word& entry, Word fresh, bool global) {
    retire(entry);
    if (global && entry.pristine) count_library_change(1);
    fresh.name_id = entry.name_id;
    entry = std::move(fresh);
}

void VM::register_builtin(std::string_view name, BuiltinFn fn) {
    const uint32_t id = intern_name(name);
    auto [it, inserted] = global_env->words.try_emplace(std::string(name));
    if (inserted) {
        it->second.name_id = id;
        slot_of(id).word = &it->second;
    }
    replace_entry(it->second, Word{fn, Nil{}, false}, true);
}

void VM::define(const PrehashedName& name, Value value, bool is_word, bool local) {
    Env& target = local ? *current_env : *global_env;
    const bool global = &target == global_env.get();
    if (local && is_word && value.kind() == Value::Qform) {
        auto& q = get<QForm>(value);
        if (!q.env) q.env = current_env;
    }
    // A scope's Q-form that closes over that very scope holds it through
    // the entry instead (the global environment lives as long as the VM).
    Env* holder = nullptr;
    if (!global && value.kind() == Value::Qform) {
        auto& q = get<QForm>(value);
        if (q.env.get() == &target) {
            q.env.reset();
            holder = &target;
        }
    }
    // Loops rebind the same locals every round: look before making a key.
    auto it = target.words.find(name);
    if (it == target.words.end()) {
        const uint32_t id = name_entry(name);
        it = target.words.try_emplace(std::string(name.name)).first;
        if (DataNames::holds(id)) {
            it->second.name_id = id;
        } else if (global) {
            it->second.name_id = id;
            slot_of(id).word = &it->second;
        } else {
            bind_local(it->second, id);
        }
    }
    Word fresh{nullptr, std::move(value), is_word};
    fresh.holder = holder;
    replace_entry(it->second, std::move(fresh), global);
}

bool VM::delete_word(std::string_view name) {
    for (Env* env = current_env.get(); env; env = env->parent.get()) {
        auto it = env->words.find(name);
        if (it != env->words.end()) {
            Word& w = it->second;
            if (env == global_env.get()) {
                retire(w);
                if (w.pristine) count_library_change(1);
                if (DataNames::holds(w.name_id)) {
                    forget_unnamed(w.name_id);
                } else if (w.name_id < globals_.size()) {
                    globals_[w.name_id].word = nullptr;
                }
            } else {
                unbind_local(w);
                ++env->erasures;
            }
            env->words.erase(it);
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

// The embedded scripts are read once per thread and then shared by every VM
// of that thread. Sharing is sound because a vector that more than one value
// holds is never changed in place, and these stay held by the cache; it is
// per thread because values count their copies without atomics.
const QForm& parsed_bootstrap() {
    thread_local const QForm q = parse_source(bootstrap_source(), "<bootstrap>");
    return q;
}

const QForm& parsed_stdlib() {
    thread_local const QForm q = parse_source(stdlib_source(), "<stdlib>");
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
    recognise_fast_paths();
}

}  // namespace vesk
