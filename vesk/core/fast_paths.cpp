// The fast paths of single library words: `if`, `sort`, `range`, and the
// words whose body comes down to pure built-ins, literals and `dip`s of
// such code (`rot`, `over`, `>`, ...), run as a list of steps. The guard
// rule they all follow is in fast_paths.h.
#include <algorithm>
#include <unordered_set>

#include "vesk/core/builtins.h"
#include "vesk/core/native_stack.h"
#include "vesk/core/size_limit.h"
#include "vesk/core/vm.h"
#include "vesk/core/words.h"

namespace vesk {

namespace {

// Room for the frames and nested runs of a library sort or range: with less,
// the fast path leaves any depth error to the library's body.
constexpr size_t kFrameRoom = 1000;
constexpr size_t kNativeRoom = 64 * 1024;

// Whether the calling frame still has tokens: then pushing the word's frame
// would pop no finished frame first, and the environment stays as it is.
bool caller_has_tokens(const InlineStack<Frame>& frames) { return !frames.back().finished(); }

}  // namespace

bool VM::recheck_names(const GuardedNames& names) const {
    names.checked_at = fast_.epoch;
    names.intact = std::all_of(names.ids.begin(), names.ids.end(), [this](uint32_t id) {
        if (id >= globals_.size()) return false;
        const GlobalSlot& slot = globals_[id];
        return slot.scopes == 0 && slot.word && slot.word->pristine;
    });
    return names.intact;
}

void VM::recognise_fast_paths() {
    fast_.library_changes = 0;
    ++fast_.epoch;
    for (auto& [name, w] : global_env->words) {
        w.pristine = true;
        if (w.name_id < globals_.size()) fast_.library_changes += globals_[w.name_id].scopes;
    }

    Word* rot = library_word("rot", "[ 2 roll ]");
    Word* if_word = library_word("if", "[ next next swap rot cond ]");
    if (rot && if_word) {
        if_word->fast_path = FastPath::If;
        for (const char* name : {"if", "next", "swap", "rot", "cond", "roll"}) {
            fast_.if_names.ids.push_back(intern_name(name));
        }
    }
    if (Word* sort = library_word("sort", "[ [ < ] sortby ]")) {
        fast_.sort_reach.ids = reach_of("sort");
        sort->fast_path = FastPath::Sort;
    }
    if (Word* range = library_word(
            "range", "[ [] rot rot [ 2dup < ] [ rot 2 pick swap qpush rot rot swap 1 + swap ] loop 2drop ]")) {
        fast_.range_reach.ids = reach_of("range");
        range->fast_path = FastPath::Range;
    }

    recognise_library_loops();
    recognise_inline_ops();

    for (auto& [name, w] : global_env->words) {
        const auto* body = get_if<QForm>(&w.value);
        if (w.fast_path != FastPath::None || !w.is_word || !body || body->env || body->empty() ||
            !pure_body_ready(*body, 0)) {
            continue;
        }
        w.fast_path = FastPath::PureBody;
        std::vector<FastPathStep> steps;
        std::vector<uint32_t> trail{w.name_id};
        make_steps(*body, trail, steps);
        fast_.pure_bodies.push_back(std::move(steps));
        fast_.pure_body_reach.push_back({reach_of(name)});
        w.pure_body = static_cast<uint32_t>(fast_.pure_bodies.size());
    }
}

// The global word called name when it is the library's own, word for
// word (its body is text, without environment); else null.
Word* VM::library_word(std::string_view name, std::string_view text) {
    auto it = global_env->words.find(name);
    if (it == global_env->words.end() || !it->second.is_word) return nullptr;
    const auto* body = get_if<QForm>(&std::as_const(it->second.value));
    if (!body || body->env || body->offset != 0 || repr_qform(*body) != text) return nullptr;
    return &it->second;
}

// The run loop's inline ops stand for these words as loaded here: the
// built-ins themselves, and the library words by their text.
void VM::recognise_inline_ops() {
    auto builtin_is = [this](std::string_view name, BuiltinFn fn) {
        auto it = global_env->words.find(name);
        return it != global_env->words.end() && it->second.builtin == fn;
    };
    fast_.inline_ops_standard =
        builtin_is("dup", &w_dup) && builtin_is("drop", &w_drop) && builtin_is("swap", &w_swap) &&
        builtin_is("pick", &w_pick) && builtin_is("roll", &w_roll) && builtin_is("+", &w_add) &&
        builtin_is("-", &w_sub) && builtin_is("*", &w_mul) && builtin_is("<", &w_lt) && builtin_is("=", &w_eq) &&
        builtin_is("dip", &w_dip) && builtin_is("divmod", &w_divmod) && builtin_is("next", &w_next) &&
        builtin_is("cond", &w_cond) && library_word("over", "[ 1 pick ]") && library_word("rot", "[ 2 roll ]") &&
        library_word(">", "[ swap < ]") && library_word("tuck", "[ swap over ]") &&
        library_word("nip", "[ [ drop ] dip ]") && library_word("mod", "[ divmod nip ]") &&
        library_word("div", "[ divmod drop ]") && library_word("if", "[ next next swap rot cond ]");
    if (fast_.inline_ops_standard) {
        for (size_t op = 1; op < kInlineOpCount; ++op) {
            fast_.inline_op_reach[op].ids = reach_of(inline_op_name(static_cast<InlineOp>(op)));
        }
    }
    fast_.count_change(0);
}

// Whether the frames and nested runs of a library sort or range fit, with
// room to spare, below both depth limits.
bool VM::room_for_library_body() const { return frame_room(kFrameRoom) && !native_stack_exhausted(kNativeRoom); }

// Past the quick answer: the op's own words, kept as its quick answer
// until the next change when they are intact.
bool VM::recheck_inline_op(InlineOp op) {
    ++fast_paths.inline_op_rechecks;
    const auto i = static_cast<size_t>(op);
    return fast_.inline_op_on[i] = fast_.inline_ops_standard && names_intact(fast_.inline_op_reach[i]);
}

// Whether body, as the library loaded it, comes down to pure built-ins,
// literals and `dip`s of such code, through library words without
// environment, at most four deep.
bool VM::pure_body_ready(const QForm& body, int depth) {
    if (depth > 4) return false;
    const Value* end = body.end();
    for (const Value* token = body.begin(); token != end; ++token) {
        if (const auto* code = get_if<QForm>(token)) {
            const auto* next = token + 1 != end ? get_if<Symbol>(token + 1) : nullptr;
            const Word* dip = next ? find_word(*next) : nullptr;
            if (!dip || dip->builtin != &w_dip || !pure_body_ready(*code, depth + 1)) return false;
            ++token;
            continue;
        }
        const auto* sym = get_if<Symbol>(token);
        if (!sym) continue;
        const Word* w = find_word(*sym);
        if (!w) return false;
        if (w->builtin) {
            if (!is_pure_builtin(w->builtin)) return false;
            continue;
        }
        const auto* inner = get_if<QForm>(&w->value);
        if (!w->is_word || !inner || inner->env || w->holder || !pure_body_ready(*inner, depth + 1)) return false;
    }
    return true;
}

// The built-ins body comes to, in order, each with the trail of frame names
// it would run under; a constant index followed by `pick` or `roll` is one
// step. trail ends with the name of the frame body stands for and leaves
// without it, as that frame would end; a word called last replaces it
// first, as a tail call would; the code of a `dip` runs in a frame named
// "dip" above the caller's, which stays.
void VM::make_steps(const QForm& body, std::vector<uint32_t>& trail, std::vector<FastPathStep>& out) {
    const Value* end = body.end();
    for (const Value* token = body.begin(); token != end; ++token) {
        if (const int64_t* n = get_if<int64_t>(token)) {
            out.push_back({FastPathStep::Push, nullptr, *n, trail, {}});
            continue;
        }
        if (const auto* code = get_if<QForm>(token)) {
            out.push_back({FastPathStep::DipBegin, nullptr, 0, trail, {}});
            trail.push_back(frame_names.dip);
            make_steps(*code, trail, out);
            out.push_back({FastPathStep::DipEnd, nullptr, 0, trail, {}});
            ++token;  // the dip
            continue;
        }
        if (token->kind() != Value::Sym) {
            out.push_back({FastPathStep::PushValue, nullptr, 0, trail, *token});
            continue;
        }
        const Symbol& sym = get<Symbol>(*token);
        const Word* w = find_word(sym);
        if (w->builtin) {
            FastPathStep* last = out.empty() ? nullptr : &out.back();
            const bool fuse = last && last->kind == FastPathStep::Push && (w->builtin == &w_pick || w->builtin == &w_roll);
            if (fuse) {
                last->kind = w->builtin == &w_pick ? FastPathStep::Pick : FastPathStep::Roll;
                last->fn = w->builtin;
                last->trail = trail;
            } else {
                out.push_back({FastPathStep::Call, w->builtin, 0, trail, {}});
            }
            continue;
        }
        const bool tail = token + 1 == end;
        if (tail) trail.pop_back();
        trail.push_back(sym.id);
        make_steps(get<QForm>(w->value), trail, out);
        if (tail) return;
    }
    trail.pop_back();
}

std::vector<std::string> VM::pure_body_words() const {
    std::vector<std::string> names;
    for (const auto& [name, w] : global_env->words) {
        if (w.pure_body) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void VM::run_steps(const std::vector<FastPathStep>& steps) {
    ++fast_paths.pure_bodies;
    const FastPathStep* step = steps.data();
    const FastPathStep* end = step + steps.size();
    const size_t kept_base = fast_.dip_kept.size();
    try {
        for (; step != end; ++step) {
            switch (step->kind) {
                case FastPathStep::Push: stack.emplace_back(step->number); break;
                case FastPathStep::PushValue: stack.push_back(step->literal); break;
                case FastPathStep::DipBegin: fast_.dip_kept.push_back(pop()); break;
                case FastPathStep::DipEnd:
                    stack.push_back(std::move(fast_.dip_kept.back()));
                    fast_.dip_kept.pop_back();
                    break;
                case FastPathStep::Call: step->fn(*this); break;
                case FastPathStep::Pick:
                case FastPathStep::Roll: {
                    const uint64_t n = static_cast<uint64_t>(step->number);
                    if (step->number < 0 || n >= stack.size()) {
                        // Fails as the two tokens would.
                        stack.emplace_back(step->number);
                        step->fn(*this);
                        break;
                    }
                    if (step->kind == FastPathStep::Pick) {
                        Value copy = stack[stack.size() - 1 - n];
                        stack.push_back(std::move(copy));
                    } else {
                        for (auto it = stack.end() - 1 - static_cast<std::ptrdiff_t>(n); it + 1 != stack.end(); ++it) {
                            it->swap(*(it + 1));
                        }
                    }
                    break;
                }
            }
        }
    } catch (VeskError& e) {
        fast_.dip_kept.resize(kept_base);
        // The frames the step would run in, innermost first; the run adds
        // the frames below.
        if (e.trace.empty()) {
            for (auto name = step->trail.rbegin(); name != step->trail.rend(); ++name) {
                if (*name != 0) e.frame_ids.push_back(*name);
            }
        }
        throw;
    } catch (...) {
        fast_.dip_kept.resize(kept_base);
        throw;
    }
}

std::vector<uint32_t> VM::reach_of(std::string_view name) {
    // Every symbol in the bodies, nested Q-forms included, followed through
    // the library words it names.
    std::vector<uint32_t> reach;
    std::unordered_set<std::string> seen;
    std::vector<std::string> pending{std::string(name)};
    while (!pending.empty()) {
        std::string next = std::move(pending.back());
        pending.pop_back();
        if (!seen.insert(next).second) continue;
        auto it = global_env->words.find(next);
        if (it == global_env->words.end()) continue;  // a local of the body
        reach.push_back(it->second.name_id);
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

bool VM::run_fast_path(Word& w, size_t base) {
    switch (w.fast_path) {
        case FastPath::PureBody: return run_pure_body(w);
        case FastPath::If: return run_if_fast_path(base);
        case FastPath::Sort: return run_sort_fast_path();
        case FastPath::Range: return run_range_fast_path();
        case FastPath::None: break;
    }
    return false;
}

// A pure body run as its steps, while every word it reaches is
// still the library's own from anywhere; otherwise, or when a depth error
// could come on the way, the call goes the long way.
bool VM::run_pure_body(const Word& w) {
    if (!caller_has_tokens(frames) || !frame_room(kLibraryWordFrames) ||
        !names_intact(fast_.pure_body_reach[w.pure_body - 1])) {
        return false;
    }
    run_steps(fast_.pure_bodies[w.pure_body - 1]);
    return true;
}

// `if` right before both its branches, in the running frame, where its
// inline op applies: what run_if_fast_path does, without the search for
// the second token or the call that leads there.
bool VM::run_if_here(Frame& f, size_t base) {
    if (stack.empty() || f.pos + 1 >= f.length) return false;
    const int64_t* flag = get_if<int64_t>(&std::as_const(stack.back()));
    const bool take_a = flag ? *flag != 0 : is_truthy(stack.back());
    const Value& chosen = f.tokens[take_a ? f.pos : f.pos + 1];
    if (chosen.kind() != Value::Qform) return false;
    const QForm& branch = get<QForm>(chosen);
    f.pos += 2;
    stack.pop_back();
    ++fast_paths.if_word;
    if (branch.empty()) {
        pop_finished_frames(base);
    } else if (!take_over_top_frame(branch, frame_names.cond, base)) {
        push_token_frame(branch, frames.size() - 1, frame_names.cond, base);
    }
    return true;
}

// `if` is the library word `next next swap rot cond` (`rot` being `2 roll`):
// its frame takes the caller's next two tokens and leaves the chosen one to
// `cond`, which pushes it as a frame once the if frame is gone. While those
// words are the library's own, from here, and the chosen token is a Q-form,
// this does the same steps without the two frames and eight dispatches. A
// depth error on the way goes the long way.
bool VM::run_if_fast_path(size_t base) {
    if (stack.empty() || !frame_room(1) || !caller_has_tokens(frames)) {
        return false;
    }
    if (!names_intact(fast_.if_names)) return false;

    // The two tokens the `next`s would take.
    const size_t a_index = frames.size() - 1;
    Frame* a = &frames.back();
    const size_t a_pos = a->pos;
    size_t b_index = a_index;
    size_t b_pos = a_pos + 1;
    if (b_pos >= a->length) {
        size_t below = a_index;
        while (below > 0 && frames[below - 1].finished()) --below;
        if (below == 0) return false;
        b_index = below - 1;
        b_pos = frames[b_index].pos;
    }
    Frame* b = &frames[b_index];
    const int64_t* flag = get_if<int64_t>(&stack.back());
    const bool take_a = flag ? *flag != 0 : is_truthy(stack.back());
    const Value& chosen = take_a ? a->tokens[a_pos] : b->tokens[b_pos];
    if (chosen.kind() != Value::Qform) return false;

    const QForm& branch = get<QForm>(chosen);
    ++a->pos;
    ++b->pos;
    stack.pop_back();
    if (branch.empty()) {
        // Its frame would be pushed and popped with nothing run between:
        // only the push's tail pops remain, and the depth check passes.
        pop_finished_frames(base);
        ++fast_paths.if_word;
        return true;
    }
    push_token_frame(branch, take_a ? a_index : b_index, frame_names.cond, base);
    ++fast_paths.if_word;
    return true;
}

// `sort` ( list -- sorted ) is a stable merge sort by `<`. For a list of two
// or more integers, or of two or more strings, `<` is a total order that
// cannot fail, equal elements cannot be told apart, and the library's merge
// builds a new list without environment: any sort gives the same result.
bool VM::run_sort_fast_path() {
    if (stack.empty() || !caller_has_tokens(frames) || !room_for_library_body()) return false;
    const auto* list = get_if<QForm>(&stack.back());
    if (!list || list->length < 2) return false;
    const Value::Kind kind = list->begin()->kind();
    if (kind != Value::Int && kind != Value::String) return false;
    if (!std::all_of(list->begin(), list->end(), [kind](const Value& v) { return v.kind() == kind; })) return false;
    if (!names_intact(fast_.sort_reach)) return false;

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
bool VM::run_range_fast_path() {
    if (stack.size() < 2 || !caller_has_tokens(frames) || !room_for_library_body()) return false;
    const auto* from = get_if<int64_t>(&stack[stack.size() - 2]);
    const auto* to = get_if<int64_t>(&stack.back());
    if (!from || !to) return false;
    const uint64_t count = *from < *to ? static_cast<uint64_t>(*to) - static_cast<uint64_t>(*from) : 0;
    // A range longer than one sized allocation may hold is left to the
    // library's body, which fails as memory runs out rather than all at once.
    if (!within_size_limit(count, sizeof(Value)) || !names_intact(fast_.range_reach)) return false;

    ValueVector items;
    items.reserve(count);
    for (int64_t i = *from; i < *to; ++i) items.emplace_back(i);
    stack.pop_back();
    stack.back() = QForm::from_vector(std::move(items));
    return true;
}

}  // namespace vesk
