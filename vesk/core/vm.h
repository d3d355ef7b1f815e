// The interpreter state: data stack, frame stack and the chain of
// environments that forms the word dictionary. A layer above the core keeps
// its own per-VM state behind the one extension point. One VM per script run
// and one per background job; nothing is shared between VMs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vesk/core/frame_name.h"
#include "vesk/core/value.h"

namespace vesk {

class VM;
using BuiltinFn = void (*)(VM&);

// Library words the run loop may run without their frames (see
// library_shortcuts.cpp).
enum class Shortcut : uint8_t { None, PlainBuiltin, StackShorthand, If, Sort, Range };

// Frames a call may push, at most, and still be refused.
inline constexpr size_t kMaxFrames = 100000;

struct Word {
    BuiltinFn builtin = nullptr;
    Value value;
    bool is_word = false;
    // Set at start-up on the global words; any redefinition makes a new
    // entry, which has them clear.
    bool pristine = false;
    Shortcut shortcut = Shortcut::None;
    // A shorthand's words were last found fit in this environment and
    // dictionary generation.
    uint64_t ready_env_id = 0;
    uint64_t ready_generation = 0;
    // Set when the value is a Q-form closing over the scope that holds this
    // entry: the value keeps no reference to it (that cycle would keep the
    // scope alive until the VM ends) and gets it back when taken out.
    Env* holder = nullptr;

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
    // Releases a chain of parents that only this scope kept alive one by
    // one, so that a deep chain of scopes does not nest destructors.
    ~Env();

    std::shared_ptr<Env> parent;
    std::unordered_map<std::string, Word, NameHash, NameEq> words;
    // Unique within the VM, unlike an address, which a later scope may reuse.
    uint64_t id = 0;
};

inline std::shared_ptr<Env> Word::body_env() const {
    return holder ? holder->shared_from_this() : get<QForm>(value).env;
}

inline Value Word::bound_value() const {
    if (!holder) return value;
    return QForm::with_env(get<QForm>(value), holder->shared_from_this());
}

struct Frame {
    Frame(QForm b, size_t p, FrameName n, std::shared_ptr<Env> saved)
        : body(std::move(b)), pos(p), name(std::move(n)), saved_env(std::move(saved)) {
        body.materialise();  // the run loop reads elements straight from the vector
    }

    // Every token taken.
    bool finished() const { return pos >= body.length; }

    QForm body;
    size_t pos = 0;
    FrameName name;
    std::shared_ptr<Env> saved_env;
};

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
    Value pop();
    Value& peek(size_t n);

    // Dictionary.
    Word* find_word(std::string_view name);
    [[gnu::always_inline]] Word* find_word(const Symbol& sym) {
        // Two-way sets indexed by the symbol's id: a loop's handful of
        // symbols must not keep evicting each other. Inline, because every
        // symbol the run loop meets comes through here.
        const uint64_t env = current_env->id;
        const size_t set = (sym.id * 0x9E3779B97F4A7C15ull) >> (64 - kLookupCacheBits);
        LookupCacheEntry* way = &lookup_cache_[set & ~size_t{1}];
        const uint64_t names = name_generations_[sym.hash % kNameGroups];
        for (int i = 0; i < 2; ++i) {
            const LookupCacheEntry& e = way[i];
            if (e.sym_id == sym.id && e.env_id == env && e.names == names) return e.word;
        }
        return find_word_uncached(sym, way);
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
    void push_frame(QForm body, std::string_view name, std::shared_ptr<Env> env, size_t base);
    void run(size_t base);
    void run_qform(const QForm& q, std::string_view name, std::shared_ptr<Env> env);
    // The same for a caller that keeps q alive until the call returns.
    void run_qform_borrowed(const QForm& q, std::string_view name, const std::shared_ptr<Env>& env);
    void eval_source(std::string_view text, const std::string& source_name);
    void eval_value(const Value& v);
    Value next_token();
    // The token next_token would give, consumed, left where it is stored
    // (in a frame's body, which outlives the call); null for none.
    const Value* take_next_token();
    Value quote_token();
    std::vector<std::string> call_stack_names() const;

    // Start-up: the core's built-in words, the bootstrap, then the given
    // library text. Words of the layers above are registered before this.
    void load_stdlib(std::string_view text);

    // A new environment below parent. Every environment of the VM is made
    // here, so that teardown can break the reference cycles that closures
    // stored in their own environment form.
    std::shared_ptr<Env> make_env(std::shared_ptr<Env> parent);

    std::vector<Value> stack;
    std::vector<Frame> frames;
    size_t run_base = 0;
    std::shared_ptr<Env> global_env;
    std::shared_ptr<Env> current_env;
    std::string stdlib_text;
    std::unique_ptr<VMExtension> extension;

private:
    // Remembers where a symbol of running code was last found, for one
    // environment. Only a name bound or unbound somewhere can change where
    // a symbol of that name is found, so such a change moves on the
    // generation of that name's group alone, which outdates the entries of
    // the names in that group; a new scope has a new id and no entries.
    struct LookupCacheEntry {
        uint64_t sym_id = 0;
        uint64_t env_id = 0;
        uint64_t names = 0;
        Word* word = nullptr;
    };
    static constexpr unsigned kLookupCacheBits = 9;
    static constexpr size_t kLookupCacheSize = size_t{1} << kLookupCacheBits;
    static constexpr size_t kNameGroups = 256;
    std::vector<LookupCacheEntry> lookup_cache_ = std::vector<LookupCacheEntry>(kLookupCacheSize);
    std::vector<uint64_t> name_generations_ = std::vector<uint64_t>(kNameGroups, 1);
    // Counts names bound and unbound anywhere, and redefinitions of words
    // that shortcuts rely on.
    uint64_t dictionary_generation_ = 1;
    uint64_t next_env_id_ = 1;
    void forget_name(size_t hash);

    std::vector<std::weak_ptr<Env>> envs_made_;
    size_t envs_prune_at_ = 64;

    std::pair<const std::string*, Word*> find_prehashed(const PrehashedName& key);
    Word* find_word_uncached(const Symbol& sym, LookupCacheEntry* way);
    void pop_frame();
    // The tail pops of a frame push: finished frames above base.
    void pop_finished_frames(size_t base) {
        while (frames.size() > base && frames.back().finished()) pop_frame();
    }
    void dispatch_word(const Symbol& sym, size_t base);
    void run_nested(QForm body, std::string_view name, const std::shared_ptr<Env>& env);

    // Library shortcuts, recognised once the library is loaded.
    std::shared_ptr<ValueVector> if_body_;
    std::shared_ptr<ValueVector> rot_body_;
    // Where the words of those bodies were last found, valid for one
    // environment and dictionary shape; what the entries hold is checked
    // on every use, as a redefinition changes an entry in place.
    struct IfWords {
        uint64_t env_id = 0;
        uint64_t generation = 0;
        Word* next = nullptr;
        Word* swap = nullptr;
        Word* rot = nullptr;
        Word* cond = nullptr;
        Word* roll = nullptr;
    } if_words_;
    // Every global word a library word reaches through its body, as found at
    // start-up, and where they were last all found unchanged.
    struct Reach {
        std::vector<std::string> names;
        std::vector<Word*> words;
        uint64_t env_id = 0;
        uint64_t generation = 0;
    };
    Reach sort_reach_;
    Reach range_reach_;
    void recognise_shortcuts();
    Reach reach_of(std::string_view name);
    bool reach_intact(Reach& reach);
    bool run_shortcut(Word& w, std::string_view name, size_t base);
    bool find_if_words();
    bool run_if_inline(size_t base);
    // The names of the frames a shorthand run in place stands for, as many
    // as shorthand_ready lets nest.
    struct ShorthandTrail {
        const char* data[8];
        size_t length[8];
        size_t size = 0;
        void push_back(std::string_view n) {
            data[size] = n.data();
            length[size++] = n.size();
        }
        void pop_back() { --size; }
    };
    bool shorthand_ready(const QForm& body, int depth);
    bool run_shorthand_inline(Word& w, std::string_view name);
    void run_shorthand_body(const QForm& body, ShorthandTrail& trail);
    bool run_sort_natively();
    bool run_range_natively();
};

// Whether a symbol occurs in q at any depth.
bool qform_has_symbol(const QForm& q);

}  // namespace vesk
