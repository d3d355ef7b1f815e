// The interpreter state: data stack, frame stack, the chain of environments
// that forms the word dictionary, and the per-interpreter resources of the
// host runtime. One VM per script run and one per background job; nothing is
// shared between VMs.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "value.h"
#include "vfs.h"

namespace vesk {

class VM;
class EventLoop;
using BuiltinFn = void (*)(VM&);

struct Word {
    BuiltinFn builtin = nullptr;
    Value value;
    bool is_word = false;
};

// A name together with its hash, so that a symbol's hash computed once at
// read time serves every lookup.
struct PrehashedName {
    std::string_view name;
    size_t hash;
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

struct Env {
    Env() = default;
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;
    // Releases a chain of parents that only this scope kept alive one by
    // one, so that a deep chain of scopes does not nest destructors.
    ~Env();

    std::shared_ptr<Env> parent;
    std::unordered_map<std::string, Word, NameHash, NameEq> words;
};

struct Frame {
    Frame(QForm b, size_t p, std::string n, std::shared_ptr<Env> saved)
        : body(std::move(b)), pos(p), name(std::move(n)), saved_env(std::move(saved)) {}

    QForm body;
    size_t pos = 0;
    std::string name;
    std::shared_ptr<Env> saved_env;
};

// Whether a and b, both n bytes long with n at least sizeof(Chunk), agree
// in their first and last sizeof(Chunk) bytes: for such lengths that covers
// every byte, in two loads per side.
template <class Chunk>
inline bool same_ends(const char* a, const char* b, size_t n) {
    Chunk a1, a2, b1, b2;
    std::memcpy(&a1, a, sizeof(Chunk));
    std::memcpy(&b1, b, sizeof(Chunk));
    std::memcpy(&a2, a + n - sizeof(Chunk), sizeof(Chunk));
    std::memcpy(&b2, b + n - sizeof(Chunk), sizeof(Chunk));
    return a1 == b1 && a2 == b2;
}

// Byte equality for the short texts of word names, without a library call.
inline bool same_text(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    if (n >= 8 && n <= 16) return same_ends<uint64_t>(a.data(), b.data(), n);
    if (n >= 4 && n < 8) return same_ends<uint32_t>(a.data(), b.data(), n);
    if (n < 4) return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
    return std::memcmp(a.data(), b.data(), n) == 0;
}

struct EventLoopDeleter {
    void operator()(EventLoop* loop) const;  // defined with the event loop
};

class VM {
public:
    VM();
    ~VM();
    VM(const VM&) = delete;
    VM& operator=(const VM&) = delete;

    // Data stack. "stack underflow" when too few values are there.
    void push(Value v) { stack.push_back(std::move(v)); }
    Value pop();
    Value& peek(size_t n);

    // Dictionary.
    Word* find_word(std::string_view name);
    [[gnu::always_inline]] Word* find_word(const Symbol& sym) {
        // Two-way sets indexed by the symbol's address: a loop's handful of
        // symbols must not keep evicting each other. Inline, because every
        // symbol the run loop meets comes through here.
        const Env* env = current_env.get();
        const size_t set = (reinterpret_cast<uintptr_t>(&sym) * 0x9E3779B97F4A7C15ull) >> (64 - kLookupCacheBits);
        LookupCacheEntry* way = &lookup_cache_[set & ~size_t{1}];
        for (int i = 0; i < 2; ++i) {
            const LookupCacheEntry& e = way[i];
            if (e.sym == &sym && e.env == env && e.generation == dictionary_generation_ &&
                same_text(e.key, sym.name)) {
                return e.word;
            }
        }
        return find_word_uncached(sym, way);
    }
    Word* lookup_word(std::string_view name) { return find_word(name); }
    bool has_word(std::string_view name) { return find_word(name) != nullptr; }
    void register_builtin(std::string_view name, BuiltinFn fn);
    void define(std::string_view name, Value value, bool is_word, bool local);
    bool delete_word(std::string_view name);
    std::vector<std::string> word_names() const;

    // Evaluation.
    void push_frame(QForm body, std::string name, std::shared_ptr<Env> env, size_t base);
    void run(size_t base);
    void run_qform(const QForm& q, std::string name, std::shared_ptr<Env> env);
    void eval_source(std::string_view text, const std::string& source_name);
    void eval_value(const Value& v);
    Value next_token();
    // The token next_token would give, consumed, left where it is stored
    // (in a frame's body, which outlives the call); null for none.
    const Value* take_next_token();
    Value quote_token();
    std::vector<std::string> call_stack_names() const;

    // Start-up: built-in words, the bootstrap, then the given library text.
    void load_stdlib(std::string_view text);

    // Script files and modules.
    void run_file(const std::string& path);
    void run_bundled_file(const std::string& path);
    bool is_bundled_loaded(std::string_view path) const;
    void use_module(const std::string& name);

    // A C callback parks its error here until the foreign call returns; the
    // first error of a call is the one reported.
    void set_pending_error(VeskError e) {
        if (!pending_error) pending_error = std::move(e);
    }
    std::optional<VeskError> take_pending_error();
    void track_closable(const std::shared_ptr<IOHandle>& h) { closables.push_back(h); }

    // The event loop, created on first use.
    EventLoop& event_loop();

    // A new environment below parent. Every environment of the VM is made
    // here, so that teardown can break the reference cycles that closures
    // stored in their own environment form.
    std::shared_ptr<Env> make_env(std::shared_ptr<Env> parent);

    std::vector<Value> stack;
    std::vector<Frame> frames;
    size_t run_base = 0;
    std::shared_ptr<Env> global_env;
    std::shared_ptr<Env> current_env;
    Vfs vfs;
    std::string stdlib_text;
    std::vector<std::string> script_args;
    std::vector<std::string> module_dirs;
    std::unordered_set<std::string> loaded_modules;
    std::mt19937_64 rng;
    std::optional<VeskError> pending_error;
    std::vector<std::weak_ptr<IOHandle>> closables;
    std::unique_ptr<EventLoop, EventLoopDeleter> event_loop_ptr;

private:
    // Remembers where a symbol of running code was last found. An entry holds
    // while the symbol, the current environment and the dictionary's shape
    // (which names exist where) are unchanged; any new or removed name and
    // any new environment moves the generation on.
    struct LookupCacheEntry {
        const Symbol* sym = nullptr;
        const Env* env = nullptr;
        uint64_t generation = 0;
        std::string_view key;
        Word* word = nullptr;
    };
    static constexpr unsigned kLookupCacheBits = 9;
    static constexpr size_t kLookupCacheSize = size_t{1} << kLookupCacheBits;
    std::vector<LookupCacheEntry> lookup_cache_ = std::vector<LookupCacheEntry>(kLookupCacheSize);
    uint64_t dictionary_generation_ = 1;

    std::vector<std::weak_ptr<Env>> envs_made_;
    size_t envs_prune_at_ = 64;

    std::pair<const std::string*, Word*> find_prehashed(const PrehashedName& key);
    Word* find_word_uncached(const Symbol& sym, LookupCacheEntry* way);
    void pop_frame();
    void dispatch_word(const Symbol& sym, size_t base);
};

// Whether a symbol occurs in q at any depth.
bool qform_has_symbol(const QForm& q);

}  // namespace vesk
