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

// The same for the steps of a flattened library word: every built-in whose
// effect and errors depend on the stack alone.
bool is_pure_builtin(BuiltinFn fn) {
    static constexpr BuiltinFn kPure[] = {
        &w_dup,  &w_drop,  &w_swap, &w_depth, &w_pick, &w_roll,  &w_cons,  &w_uncons, &w_qpush, &w_qpop,
        &w_qlen, &w_qget,  &w_qset, &w_slice, &w_slen, &w_chr,   &w_asc,   &w_s2q,    &w_q2s,   &w_sfind,
        &w_split, &w_join, &w_mnew, &w_mget,  &w_mset, &w_mdel,  &w_mhas,  &w_mkeys,  &w_mlen,  &w_add,
        &w_sub,  &w_mul,   &w_div,  &w_divmod, &w_shl, &w_pow,   &w_sin,   &w_cos,    &w_atan,  &w_atan2,
        &w_exp,  &w_log,   &w_floor, &w_ceil, &w_int,  &w_float, &w_eq,    &w_lt,     &w_zero_eq, &w_zero_lt,
        &w_nand, &w_type,  &w_tostr, &w_repr, &w_tonum};
    return std::find(std::begin(kPure), std::end(kPure), fn) != std::end(kPure);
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
bool room_for_library_body(const std::vector<Frame>& frames, size_t holders) {
    return frames.size() - holders + kFrameRoom < kMaxFrames && !native_stack_exhausted(kNativeRoom);
}

}  // namespace

void VM::recognise_shortcuts() {
    library_changes_ = 0;
    ++library_epoch_;
    for (auto& [name, w] : global_env->words) {
        w.pristine = true;
        if (w.builtin && is_stack_builtin(w.builtin)) w.shortcut = Shortcut::PlainBuiltin;
        if (w.name_id < globals_.size()) library_changes_ += globals_[w.name_id].scopes;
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
        if_word->shortcut = Shortcut::If;
        for (const char* name : {"if", "next", "swap", "rot", "cond", "roll"}) if_names_.ids.push_back(intern_name(name));
    }
    if (Word* sort = library_body("sort", "[ [ < ] sortby ]")) {
        sort_reach_.ids = reach_of("sort");
        sort->shortcut = Shortcut::Sort;
    }
    if (Word* range = library_body(
            "range", "[ [] rot rot [ 2dup < ] [ rot 2 pick swap qpush rot rot swap 1 + swap ] loop 2drop ]")) {
        range_reach_.ids = reach_of("range");
        range->shortcut = Shortcut::Range;
    }

    recognise_library_loops();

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
    for (auto& [name, w] : global_env->words) {
        const auto* body = get_if<QForm>(&w.value);
        if (w.shortcut == Shortcut::None && w.is_word && body && !body->env && !body->empty() &&
            steps_ready(*body, 0)) {
            w.shortcut = Shortcut::Steps;
        }
    }
    for (auto& [name, w] : global_env->words) {
        if (w.shortcut != Shortcut::StackShorthand && w.shortcut != Shortcut::Steps) continue;
        std::vector<ShorthandStep> steps;
        ShorthandTrail trail;
        trail.push_back(w.name_id);
        flatten_shorthand(get<QForm>(w.value), trail, steps);
        shorthand_steps_.push_back(std::move(steps));
        shorthand_reach_.push_back({reach_of(name)});
        w.shorthand_steps = static_cast<uint32_t>(shorthand_steps_.size());
    }
}

// Whether body, as the library loaded it, comes down to pure built-ins,
// literals and `dip`s of such code, through library words without
// environment, at most four deep.
bool VM::steps_ready(const QForm& body, int depth) {
    if (depth > 4) return false;
    const Value* end = body.end();
    for (const Value* token = body.begin(); token != end; ++token) {
        if (const auto* code = get_if<QForm>(token)) {
            const auto* next = token + 1 != end ? get_if<Symbol>(token + 1) : nullptr;
            const Word* dip = next ? find_word(*next) : nullptr;
            if (!dip || dip->builtin != &w_dip || !steps_ready(*code, depth + 1)) return false;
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
        if (!w->is_word || !inner || inner->env || w->holder || !steps_ready(*inner, depth + 1)) return false;
    }
    return true;
}

// The built-ins body comes to, in order, each with the trail of frame names
// it would run under; a constant index followed by `pick` or `roll` is one
// step. trail ends with the name of the frame body stands for and leaves
// without it, as that frame would end; a word called last replaces it
// first, as a tail call would; the code of a `dip` runs in a frame named
// "dip" above the caller's, which stays.
void VM::flatten_shorthand(const QForm& body, ShorthandTrail& trail, std::vector<ShorthandStep>& out) {
    const Value* end = body.end();
    for (const Value* token = body.begin(); token != end; ++token) {
        if (const int64_t* n = get_if<int64_t>(token)) {
            out.push_back({ShorthandStep::Push, nullptr, *n, trail, {}});
            continue;
        }
        if (const auto* code = get_if<QForm>(token)) {
            out.push_back({ShorthandStep::DipBegin, nullptr, 0, trail, {}});
            trail.push_back(frame_names::dip());
            flatten_shorthand(*code, trail, out);
            out.push_back({ShorthandStep::DipEnd, nullptr, 0, trail, {}});
            ++token;  // the dip
            continue;
        }
        if (token->kind() != Value::Sym) {
            out.push_back({ShorthandStep::PushValue, nullptr, 0, trail, *token});
            continue;
        }
        const Symbol& sym = get<Symbol>(*token);
        const Word* w = find_word(sym);
        if (w->builtin) {
            ShorthandStep* last = out.empty() ? nullptr : &out.back();
            const bool fuse = last && last->kind == ShorthandStep::Push && (w->builtin == &w_pick || w->builtin == &w_roll);
            if (fuse) {
                last->kind = w->builtin == &w_pick ? ShorthandStep::Pick : ShorthandStep::Roll;
                last->fn = w->builtin;
                last->trail = trail;
            } else {
                out.push_back({ShorthandStep::Call, w->builtin, 0, trail, {}});
            }
            continue;
        }
        const bool tail = token + 1 == end;
        if (tail) trail.pop_back();
        trail.push_back(sym.id);
        flatten_shorthand(get<QForm>(w->value), trail, out);
        if (tail) return;
    }
    trail.pop_back();
}

std::vector<std::string> VM::flattened_words() const {
    std::vector<std::string> names;
    for (const auto& [name, w] : global_env->words) {
        if (w.shorthand_steps) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void VM::run_shorthand_steps(const std::vector<ShorthandStep>& steps) {
    ++fast_paths.library_steps;
    const ShorthandStep* step = steps.data();
    const ShorthandStep* end = step + steps.size();
    const size_t kept_base = dip_kept_.size();
    try {
        for (; step != end; ++step) {
            switch (step->kind) {
                case ShorthandStep::Push: stack.emplace_back(step->number); break;
                case ShorthandStep::PushValue: stack.push_back(step->literal); break;
                case ShorthandStep::DipBegin: dip_kept_.push_back(pop()); break;
                case ShorthandStep::DipEnd:
                    stack.push_back(std::move(dip_kept_.back()));
                    dip_kept_.pop_back();
                    break;
                case ShorthandStep::Call: step->fn(*this); break;
                case ShorthandStep::Pick:
                case ShorthandStep::Roll: {
                    const uint64_t n = static_cast<uint64_t>(step->number);
                    if (step->number < 0 || n >= stack.size()) {
                        // Fails as the two tokens would.
                        stack.emplace_back(step->number);
                        step->fn(*this);
                        break;
                    }
                    if (step->kind == ShorthandStep::Pick) {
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
        dip_kept_.resize(kept_base);
        // The frames the step would run in, innermost first; the run adds
        // the frames below.
        if (e.trace.empty()) {
            for (size_t i = step->trail.size; i-- > 0;) {
                if (step->trail.names[i] != 0) e.frame_ids.push_back(step->trail.names[i]);
            }
        }
        throw;
    } catch (...) {
        dip_kept_.resize(kept_base);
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

bool VM::run_shortcut(Word& w, size_t base) {
    switch (w.shortcut) {
        case Shortcut::StackShorthand:
        case Shortcut::Steps: return run_flattened(w);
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

// A flattened library word run in place, while every word it reaches is
// still the library's own from anywhere; otherwise, or when a depth error
// could come on the way, the call goes the long way.
bool VM::run_flattened(const Word& w) {
    if (!caller_has_tokens(frames) || frames.size() - holder_frames() + 5 >= kMaxFrames ||
        !names_intact(shorthand_reach_[w.shorthand_steps - 1])) {
        return false;
    }
    run_shorthand_steps(shorthand_steps_[w.shorthand_steps - 1]);
    return true;
}

// `if` is the library word `next next swap rot cond` (`rot` being `2 roll`):
// its frame takes the caller's next two tokens and leaves the chosen one to
// `cond`, which pushes it as a frame once the if frame is gone. While those
// words are the library's own, from here, and the chosen token is a Q-form,
// this does the same steps without the two frames and eight dispatches. A
// depth error on the way goes the long way.
bool VM::run_if_inline(size_t base) {
    if (stack.empty() || frames.size() - holder_frames() + 1 >= kMaxFrames || !caller_has_tokens(frames)) {
        return false;
    }
    if (!names_intact(if_names_)) return false;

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
        ++fast_paths.if_inline;
        return true;
    }
    push_token_frame(branch, take_a ? a_index : b_index, frame_names::cond(), base);
    ++fast_paths.if_inline;
    return true;
}

// `sort` ( list -- sorted ) is a stable merge sort by `<`. For a list of two
// or more integers, or of two or more strings, `<` is a total order that
// cannot fail, equal elements cannot be told apart, and the library's merge
// builds a new list without environment: any sort gives the same result.
bool VM::run_sort_natively() {
    if (stack.empty() || !caller_has_tokens(frames) || !room_for_library_body(frames, holder_frames())) return false;
    const auto* list = get_if<QForm>(&stack.back());
    if (!list || list->length < 2) return false;
    const Value::Kind kind = list->begin()->kind();
    if (kind != Value::Int && kind != Value::String) return false;
    if (!std::all_of(list->begin(), list->end(), [kind](const Value& v) { return v.kind() == kind; })) return false;
    if (!names_intact(sort_reach_)) return false;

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
    if (stack.size() < 2 || !caller_has_tokens(frames) || !room_for_library_body(frames, holder_frames())) return false;
    const auto* from = get_if<int64_t>(&stack[stack.size() - 2]);
    const auto* to = get_if<int64_t>(&stack.back());
    if (!from || !to) return false;
    const uint64_t count = *from < *to ? static_cast<uint64_t>(*to) - static_cast<uint64_t>(*from) : 0;
    if (count > kMaxNativeRange || !names_intact(range_reach_)) return false;

    ValueVector items;
    items.reserve(count);
    for (int64_t i = *from; i < *to; ++i) items.emplace_back(i);
    stack.pop_back();
    stack.back() = QForm::from_vector(std::move(items));
    return true;
}

}  // namespace vesk
