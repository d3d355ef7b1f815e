// Shortcuts the run loop takes for a few library words whose whole effect is
// known: `if`, the small words made of stack and arithmetic built-ins
// (`rot`, `over`, `>`, ...), `sort` and `range`. Each one applies only while the library word and every word its
// body reaches are still the ones loaded at start-up, as seen from the
// environment of the call, and only in cases where the outcome is certain to
// be the one the library's own body would give: same stack, positions,
// frames, frame names and call stacks. Anything else, including every case
// that might fail, runs the library's body.
#include <algorithm>
#include <unordered_set>

#include "vesk/core/native_stack.h"
#include "vesk/core/vm.h"
#include "vesk/core/words.h"

namespace vesk {

namespace {

// Built-ins that work on the data stack alone: they read no token, frame or
// environment and run no code, so a body made of them runs the same with or
// without a frame of its own, apart from the call stack of an error.
bool is_stack_builtin(BuiltinFn fn) {
    static constexpr BuiltinFn kPlain[] = {&w_dup, &w_drop, &w_swap, &w_pick, &w_roll, &w_add,
                                           &w_sub, &w_mul,  &w_eq,   &w_lt,   &w_zero_eq, &w_zero_lt};
    return std::find(std::begin(kPlain), std::end(kPlain), fn) != std::end(kPlain);
}

// Marked on their entries at start-up, so that the check at a call is one
// compare.
bool is_plain(const Word& w) { return w.shortcut == Shortcut::PlainBuiltin; }

// Room for the frames and nested runs of a library sort or range: with less,
// the shortcut leaves any depth error to the library's body.
constexpr size_t kFrameRoom = 1000;
constexpr size_t kNativeRoom = 64 * 1024;
// Longer ranges are left to the library's body, which fails as memory runs
// out rather than all at once.
constexpr uint64_t kMaxNativeRange = uint64_t{1} << 26;

// Whether the calling frame still has tokens: then pushing the word's frame
// would pop no finished frame first, and the environment stays as it is.
bool caller_has_tokens(const std::vector<Frame>& frames) { return !frames.back().finished(); }

// Whether the frames and nested runs of a library sort or range fit, with
// room to spare, below both depth limits.
bool room_for_library_body(const std::vector<Frame>& frames) {
    return frames.size() + kFrameRoom < kMaxFrames && !native_stack_exhausted(kNativeRoom);
}

}  // namespace

void VM::recognise_shortcuts() {
    for (auto& [name, w] : global_env->words) {
        w.pristine = true;
        if (w.builtin && is_stack_builtin(w.builtin)) w.shortcut = Shortcut::PlainBuiltin;
    }

    // Only the library's own bodies qualify, word for word.
    auto library_body = [this](std::string_view name, std::string_view text) -> Word* {
        auto it = global_env->words.find(name);
        if (it == global_env->words.end() || !it->second.is_word) return nullptr;
        const QForm& body = get<QForm>(it->second.value);
        if (body.env || body.offset != 0 || repr_qform(body) != text) return nullptr;
        return &it->second;
    };
    Word* rot = library_body("rot", "[ 2 roll ]");
    Word* if_word = library_body("if", "[ next next swap rot cond ]");
    if (rot && if_word) {
        rot_body_ = get<QForm>(rot->value).items;
        if_body_ = get<QForm>(if_word->value).items;
        if_word->shortcut = Shortcut::If;
    }
    if (Word* sort = library_body("sort", "[ [ < ] sortby ]")) {
        sort_reach_ = reach_of("sort");
        sort->shortcut = Shortcut::Sort;
    }
    if (Word* range = library_body(
            "range", "[ [] rot rot [ 2dup < ] [ rot 2 pick swap qpush rot rot swap 1 + swap ] loop 2drop ]")) {
        range_reach_ = reach_of("range");
        range->shortcut = Shortcut::Range;
    }

    // Shorthands may use shorthands (`tuck` is `swap over`): passes until
    // no more are found.
    for (bool found = true; found;) {
        found = false;
        for (auto& [name, w] : global_env->words) {
            const auto* body = get_if<QForm>(&w.value);
            if (!w.is_word || !body || body->env || body->empty() || body->length > 4 ||
                w.shortcut != Shortcut::None) {
                continue;
            }
            if (shorthand_ready(*body, 0)) {
                w.shortcut = Shortcut::StackShorthand;
                found = true;
            }
        }
    }
}

VM::Reach VM::reach_of(std::string_view name) {
    // Every symbol in the bodies, nested Q-forms included, followed through
    // the library words it names.
    Reach reach;
    std::unordered_set<std::string> seen;
    std::vector<std::string> pending{std::string(name)};
    while (!pending.empty()) {
        std::string next = std::move(pending.back());
        pending.pop_back();
        if (!seen.insert(next).second) continue;
        auto it = global_env->words.find(next);
        if (it == global_env->words.end()) continue;  // a local of the body
        reach.names.push_back(next);
        reach.words.push_back(&it->second);
        const auto* body = get_if<QForm>(&it->second.value);
        if (!it->second.is_word || !body) continue;
        std::vector<const QForm*> work{body};
        while (!work.empty()) {
            const QForm* q = work.back();
            work.pop_back();
            for (const Value& token : *q) {
                if (token.kind() == Value::Sym) pending.push_back(get<Symbol>(token).name);
                if (token.kind() == Value::Qform) work.push_back(&get<QForm>(token));
            }
        }
    }
    return reach;
}

bool VM::reach_intact(Reach& reach) {
    if (reach.words.empty()) return false;
    if (reach.env_id != current_env->id || reach.generation != dictionary_generation_) {
        for (size_t i = 0; i < reach.names.size(); ++i) {
            if (find_word(reach.names[i]) != reach.words[i]) return false;
        }
        reach.env_id = current_env->id;
        reach.generation = dictionary_generation_;
    }
    return std::all_of(reach.words.begin(), reach.words.end(), [](const Word* w) { return w->pristine; });
}

bool VM::run_shortcut(Word& w, std::string_view name, size_t base) {
    switch (w.shortcut) {
        case Shortcut::StackShorthand: return run_shorthand_inline(w, name);
        case Shortcut::If: return run_if_inline(base);
        case Shortcut::Sort: return run_sort_natively();
        case Shortcut::Range: return run_range_natively();
        case Shortcut::None:
        case Shortcut::PlainBuiltin: break;
    }
    return false;
}

// Whether every word of a shorthand body names, from here, a stack built-in
// or a shorthand whose body is ready in turn.
bool VM::shorthand_ready(const QForm& body, int depth) {
    if (depth > 4) return false;
    for (const Value& token : body) {
        if (token.kind() == Value::Int) continue;
        if (token.kind() != Value::Sym) return false;
        const Word* w = find_word(get<Symbol>(token));
        if (!w) return false;
        if (is_plain(*w)) continue;
        if (w->shortcut != Shortcut::StackShorthand || !shorthand_ready(get<QForm>(w->value), depth + 1)) return false;
    }
    return true;
}

// A shorthand word run in place. Its words are looked up where its frame
// would run them; any that no longer names a stack built-in or shorthand, or
// a depth error on the way, sends the call the long way. An error of a
// built-in gets the call stack it would have had inside the frames.
bool VM::run_shorthand_inline(Word& w, std::string_view name) {
    if (!caller_has_tokens(frames) || frames.size() + 5 >= kMaxFrames) return false;
    const QForm& body = get<QForm>(w.value);
    if (w.ready_env_id != current_env->id || w.ready_generation != dictionary_generation_) {
        if (!shorthand_ready(body, 0)) return false;
        w.ready_env_id = current_env->id;
        w.ready_generation = dictionary_generation_;
    }
    ShorthandTrail trail;
    trail.push_back(name);
    try {
        run_shorthand_body(body, trail);
    } catch (VeskError& e) {
        if (e.trace.empty()) {
            e.trace = call_stack_names();
            for (size_t i = 0; i < trail.size; ++i) {
                if (trail.length[i] != 0) e.trace.emplace_back(trail.data[i], trail.length[i]);
            }
        }
        throw;
    }
    return true;
}

// trail ends with the name of the frame body stands for; it leaves without
// it, as that frame would end, and a shorthand called last replaces it
// first, as a tail call would.
void VM::run_shorthand_body(const QForm& body, ShorthandTrail& trail) {
    const Value* end = body.end();
    for (const Value* token = body.begin(); token != end; ++token) {
        if (token->kind() == Value::Int) {
            stack.emplace_back(*get_if<int64_t>(token));
            continue;
        }
        const Symbol& sym = get<Symbol>(*token);
        const Word* w = find_word(sym);
        if (w->builtin) {
            w->builtin(*this);
            continue;
        }
        const bool tail = token + 1 == end;
        if (tail) trail.pop_back();
        trail.push_back(sym.name);
        run_shorthand_body(get<QForm>(w->value), trail);
        if (tail) return;
    }
    trail.pop_back();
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
// dispatches. A depth error on the way goes the long way.
bool VM::run_if_inline(size_t base) {
    if (stack.empty() || frames.size() + 1 >= kMaxFrames || !caller_has_tokens(frames)) return false;
    if (!find_if_words()) return false;
    const IfWords& w = if_words_;
    const auto* rot_body = get_if<QForm>(&w.rot->value);
    if (w.next->builtin != &w_next || w.swap->builtin != &w_swap || w.cond->builtin != &w_cond ||
        w.roll->builtin != &w_roll || !w.rot->is_word || !rot_body || rot_body->items != rot_body_ ||
        rot_body->env || w.rot->holder || rot_body->offset != 0 || rot_body->length != 2) {
        return false;
    }

    // The two tokens the `next`s would take.
    Frame* a = &frames.back();
    const size_t a_pos = a->pos;
    Frame* b = a;
    size_t b_pos = a_pos + 1;
    if (b_pos >= b->body.length) {
        size_t below = frames.size() - 1;
        while (below > 0 && frames[below - 1].finished()) --below;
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
    if (branch.empty()) {
        // Its frame would be pushed and popped with nothing run between:
        // only the push's tail pops remain, and the depth check passes.
        pop_finished_frames(base);
        return true;
    }
    std::shared_ptr<Env> env = branch.env;
    push_frame(std::move(branch), "cond", std::move(env), base);
    return true;
}

// `sort` ( list -- sorted ) is a stable merge sort by `<`. For a list of two
// or more integers, or of two or more strings, `<` is a total order that
// cannot fail, equal elements cannot be told apart, and the library's merge
// builds a new list without environment: any sort gives the same result.
bool VM::run_sort_natively() {
    if (stack.empty() || !caller_has_tokens(frames) || !room_for_library_body(frames)) return false;
    const auto* list = get_if<QForm>(&stack.back());
    if (!list || list->length < 2) return false;
    const Value::Kind kind = list->begin()->kind();
    if (kind != Value::Int && kind != Value::String) return false;
    if (!std::all_of(list->begin(), list->end(), [kind](const Value& v) { return v.kind() == kind; })) return false;
    if (!reach_intact(sort_reach_)) return false;

    ValueVector sorted(list->begin(), list->end());
    if (kind == Value::Int) {
        std::sort(sorted.begin(), sorted.end(),
                  [](const Value& a, const Value& b) { return *get_if<int64_t>(&a) < *get_if<int64_t>(&b); });
    } else {
        std::sort(sorted.begin(), sorted.end(), [](const Value& a, const Value& b) { return value_less(a, b); });
    }
    stack.back() = QForm::from_vector(std::move(sorted));
    return true;
}

// `range` ( from to -- list ) counts up from `from` while below `to`, by
// `<` and `1 +`; with two integers neither can fail or overflow.
bool VM::run_range_natively() {
    if (stack.size() < 2 || !caller_has_tokens(frames) || !room_for_library_body(frames)) return false;
    const auto* from = get_if<int64_t>(&stack[stack.size() - 2]);
    const auto* to = get_if<int64_t>(&stack.back());
    if (!from || !to) return false;
    const uint64_t count = *from < *to ? static_cast<uint64_t>(*to) - static_cast<uint64_t>(*from) : 0;
    if (count > kMaxNativeRange || !reach_intact(range_reach_)) return false;

    ValueVector items;
    items.reserve(count);
    for (int64_t i = *from; i < *to; ++i) items.emplace_back(i);
    stack.pop_back();
    stack.back() = QForm::from_vector(std::move(items));
    return true;
}

}  // namespace vesk
