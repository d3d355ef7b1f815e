// The fast paths of the loops of the library's iteration words `times`,
// `map`, `filter` and `fold`, run by the loop frame instead of token by
// token. The guard rule is in fast_paths.h.
//
// Each of those words keeps its state in locals of a scope of its own and
// loops with `loop` over a condition and a body that the library wrote. The
// condition and the stretches of the body before and after the `i` that
// runs the caller's code are done here, with the same effect on the stack
// and the locals, as long as the words they use are still the library's own
// from the body's scope, the locals are plain variables of that scope and
// their values are ones for which the tokens cannot fail. Anything else
// runs the tokens. The frames the caller's code sees, its call stack lines,
// its view of the locals and of the tokens around it are the same either
// way: the body frame is at the position its `i` left it.
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "vesk/core/qform.h"
#include "vesk/core/vm.h"
#include "vesk/core/words.h"

namespace vesk {

namespace {

enum LoopKind : uint8_t { kTimes = 1, kMap, kFilter, kFold };

// A library loop word as the library writes it, and its locals in the order
// of its index constants.
struct LoopText {
    LoopKind kind;
    const char* word;
    const char* text;
    std::array<const char*, kMaxLoopLocals> locals;
};

// Whether entry names exactly count locals, one per index constant.
constexpr bool names_exactly(const LoopText& entry, size_t count) {
    for (size_t k = 0; k < entry.locals.size(); ++k) {
        if ((entry.locals[k] != nullptr) != (k < count)) return false;
    }
    return true;
}

// `times` keeps the code to run and the count left.
namespace times_loop {
enum { kCode, kCount, kLocalCount };
constexpr LoopText kEntry{
    kTimes, "times",
    "[ [ ' _t_q swap lvar ' _t_n swap lvar [ 0 _t_n < ] [ _t_q i _t_n 1 - ' _t_n swap lvar ] loop ] scope ]",
    {"_t_q", "_t_n"}};
static_assert(names_exactly(kEntry, kLocalCount));
}  // namespace times_loop

// `map` keeps the code, the list, the result so far, the index and the length.
namespace map_loop {
enum { kOp, kList, kResult, kIndex, kLength, kLocalCount };
constexpr LoopText kEntry{
    kMap, "map",
    "[ [ ' _mp_op swap lvar ' _mp_l swap lvar [] ' _mp_r swap lvar 0 ' _mp_i swap lvar _mp_l qlen ' _mp_n swap "
    "lvar [ _mp_i _mp_n < ] [ _mp_l _mp_i qget _mp_op i _mp_r 0 ' _mp_r swap lvar qpush ' _mp_r swap lvar _mp_i "
    "1 + ' _mp_i swap lvar ] loop _mp_r ] scope ]",
    {"_mp_op", "_mp_l", "_mp_r", "_mp_i", "_mp_n"}};
static_assert(names_exactly(kEntry, kLocalCount));
}  // namespace map_loop

// `filter` keeps the predicate, the list, the result so far, the index, the
// length, the element, the depth before the predicate and its answer.
namespace filter_loop {
enum { kPred, kList, kResult, kIndex, kLength, kValue, kDepth, kOk, kLocalCount };
constexpr LoopText kEntry{
    kFilter, "filter",
    "[ [ ' _fl_p swap lvar ' _fl_l swap lvar [] ' _fl_r swap lvar 0 ' _fl_i swap lvar _fl_l qlen ' _fl_n swap "
    "lvar [ _fl_i _fl_n < ] [ _fl_l _fl_i qget ' _fl_v swap lvar depth ' _fl_d swap lvar _fl_v _fl_p i ' _fl_ok "
    "swap lvar [ depth _fl_d > ] [ drop ] loop _fl_ok if [ _fl_v _fl_r 0 ' _fl_r swap lvar qpush ' _fl_r swap "
    "lvar ] [] _fl_i 1 + ' _fl_i swap lvar ] loop _fl_r ] scope ]",
    {"_fl_p", "_fl_l", "_fl_r", "_fl_i", "_fl_n", "_fl_v", "_fl_d", "_fl_ok"}};
static_assert(names_exactly(kEntry, kLocalCount));
}  // namespace filter_loop

// `fold` keeps the code, the list, the index and the length.
namespace fold_loop {
enum { kOp, kList, kIndex, kLength, kLocalCount };
constexpr LoopText kEntry{
    kFold, "fold",
    "[ [ ' _fd_op swap lvar swap ' _fd_l swap lvar 0 ' _fd_i swap lvar _fd_l qlen ' _fd_n swap lvar [ _fd_i "
    "_fd_n < ] [ _fd_l _fd_i qget _fd_op i _fd_i 1 + ' _fd_i swap lvar ] loop ] scope ]",
    {"_fd_op", "_fd_l", "_fd_i", "_fd_n"}};
static_assert(names_exactly(kEntry, kLocalCount));
}  // namespace fold_loop

constexpr const LoopText* kLoopTexts[] = {&times_loop::kEntry, &map_loop::kEntry, &filter_loop::kEntry,
                                          &fold_loop::kEntry};

// A variable, as a symbol pushes it: no native, no body, no scope to give
// back.
bool plain(const Word* w) { return !w->builtin && !w->is_word && !w->holder; }

const int64_t* int_in(const Word* w) { return plain(w) ? get_if<int64_t>(&w->value) : nullptr; }

// An integer that `1 +` can step.
const int64_t* steppable(const Word* w) {
    const int64_t* i = int_in(w);
    return i && *i != std::numeric_limits<int64_t>::max() ? i : nullptr;
}

// A result list that `qpush` takes and `lvar` binds back as a plain value.
QForm* result_list(Word* w) {
    if (!plain(w)) return nullptr;
    auto* q = get_if<QForm>(&w->value);
    return q && !q->env ? q : nullptr;
}

// Whether `lvar` would bind v as a plain variable of env (a Q-form closing
// over that very scope is held the other way).
bool binds_plainly(const Value& v, const Env* env) {
    const auto* q = get_if<QForm>(&v);
    return !q || q->env.get() != env;
}

// qpush of x onto the list held in w, which the stack does not hold.
void push_onto(Word* w, QForm& list, Value x) {
    if (list.items && list.offset == 0 && list.items->size() == list.length && list.items.use_count() == 1) {
        // What qpush does with a list it alone holds, without moving it out.
        list.items->push_back(std::move(x));
        ++list.length;
        return;
    }
    QForm taken = std::move(list);
    w->value = int64_t{0};
    w->value = qform_push(std::move(taken), std::move(x));
}

// Element i of the list in w, as `qget` gives it, when i is in range.
bool element_at(const Word* list, const Word* index, Value& out) {
    const int64_t* i = int_in(index);
    const auto* q = plain(list) ? get_if<QForm>(&list->value) : nullptr;
    if (!i || !q || *i < 0 || static_cast<uint64_t>(*i) >= q->length) return false;
    q->materialise();
    out = (*q->items)[q->offset + static_cast<size_t>(*i)];
    if (q->env && out.kind() == Value::Qform) attach_env_if_missing(out, q->env);
    return true;
}

}  // namespace

void VM::recognise_library_loops() {
    for (const LoopText* entry : kLoopTexts) {
        const LoopText& t = *entry;
        const Word* word = library_word(t.word, t.text);
        if (!word) continue;
        const QForm& word_body = get<QForm>(word->value);
        const QForm& scope_body = get<QForm>(word_body.at(0));
        size_t loop_at = 0;
        for (size_t k = 0; k < scope_body.length; ++k) {
            const auto* sym = get_if<Symbol>(&scope_body.at(k));
            if (sym && sym->name == "loop") loop_at = k;
        }
        const QForm& cond = get<QForm>(scope_body.at(loop_at - 2));
        const QForm& body = get<QForm>(scope_body.at(loop_at - 1));
        FastPathLoop loop;
        loop.kind = t.kind;
        loop.word = t.word;
        loop.cond_items = cond.items;
        loop.cond_offset = cond.offset;
        loop.body_items = body.items;
        loop.body_offset = body.offset;
        for (size_t k = 0; k < body.length; ++k) {
            const auto* sym = get_if<Symbol>(&body.at(k));
            if (sym && sym->name == "i") {
                loop.resume_pos = k + 1;
                break;
            }
        }
        for (const char* name : t.locals) {
            if (name) loop.local_names.emplace_back(name);
        }
        loop.reach.ids = reach_of(t.word);
        fast_.loops.push_back(std::move(loop));
    }
}

uint8_t VM::library_loop_of(const QForm& cond, const QForm& body) const {
    for (size_t k = 0; k < fast_.loops.size(); ++k) {
        const FastPathLoop& s = fast_.loops[k];
        if (cond.items == s.cond_items && body.items == s.body_items && cond.offset == s.cond_offset &&
            body.offset == s.body_offset) {
            return static_cast<uint8_t>(k + 1);
        }
    }
    return 0;
}

bool VM::find_locals(Held& h, const FastPathLoop& loop) {
    Env* env = current_env.get();
    if (!names_intact(loop.reach) || env != h.second.env.get()) return false;
    LoopLocals& locals = h.locals;
    if (locals.env == env && locals.erasures == env->erasures) return true;
    for (size_t k = 0; k < loop.local_names.size(); ++k) {
        auto it = env->words.find(loop.local_names[k]);
        if (it == env->words.end()) return false;
        locals.words.at(k) = &it->second;
    }
    locals.env = env;
    locals.erasures = env->erasures;
    return true;
}

int VM::fast_condition(Held& h) {
    const FastPathLoop& s = fast_.loops[h.library_loop - 1];
    return find_locals(h, s) ? condition_of(h, s) : -1;
}

int VM::condition_of(const Held& h, const FastPathLoop& s) const {
    const int64_t* i = nullptr;
    const int64_t* n = nullptr;
    switch (s.kind) {
        case kTimes: {
            n = int_in(h.locals.words[times_loop::kCount]);
            return n ? (0 < *n) : -1;
        }
        case kMap: i = int_in(h.locals.words[map_loop::kIndex]), n = int_in(h.locals.words[map_loop::kLength]); break;
        case kFilter: i = int_in(h.locals.words[filter_loop::kIndex]), n = int_in(h.locals.words[filter_loop::kLength]); break;
        case kFold: i = int_in(h.locals.words[fold_loop::kIndex]), n = int_in(h.locals.words[fold_loop::kLength]); break;
        default: return -1;
    }
    return i && n ? (*i < *n) : -1;
}

void VM::push_loop_body(Held& h) {
    h.in_body = true;
    push_held_code(h.second, frame_names.loop_body);
    frames.back().library_body = h.library_loop != 0;
}

// The body from its start to its `i`, which then runs the caller's code.
void VM::start_library_body(Frame& f, Held& h) {
    const FastPathLoop& s = fast_.loops[h.library_loop - 1];
    const auto& l = h.locals.words;
    Value element;
    const Value* code = nullptr;
    switch (s.kind) {
        case kTimes:
            if (!plain(l[times_loop::kCode])) return;
            code = &l[times_loop::kCode]->value;
            break;
        case kMap:
            if (!plain(l[map_loop::kOp]) || !element_at(l[map_loop::kList], l[map_loop::kIndex], element)) return;
            code = &l[map_loop::kOp]->value;
            stack.push_back(std::move(element));
            break;
        case kFold:
            if (!plain(l[fold_loop::kOp]) || !element_at(l[fold_loop::kList], l[fold_loop::kIndex], element)) return;
            code = &l[fold_loop::kOp]->value;
            stack.push_back(std::move(element));
            break;
        case kFilter: {
            Word* value = l[filter_loop::kValue];
            Word* depth = l[filter_loop::kDepth];
            if (!plain(l[filter_loop::kPred]) || !plain(value) || !plain(depth) ||
                !element_at(l[filter_loop::kList], l[filter_loop::kIndex], element) ||
                !binds_plainly(element, current_env.get())) {
                return;
            }
            code = &l[filter_loop::kPred]->value;
            value->value = element;
            depth->value = static_cast<int64_t>(stack.size());
            stack.push_back(std::move(element));
            break;
        }
        default: return;
    }
    f.pos = s.resume_pos;
    const auto* q = get_if<QForm>(code);
    if (!q) {
        stack.push_back(*code);
        w_i(*this);
        return;
    }
    // What `i` does with a Q-form, reading it in place from a copy the loop
    // frame keeps while the code runs (the code may rebind the local).
    const auto* kept = get_if<QForm>(&std::as_const(h.kept));
    if (!kept || kept->items != q->items || kept->offset != q->offset || kept->length != q->length ||
        kept->env != q->env) {
        h.kept = *code;
        kept = get_if<QForm>(&std::as_const(h.kept));
    }
    check_depth();
    // Code that needs no frame (a few literals and inline ops, as most
    // code given to these words is) runs here as far as it can; the frame
    // takes over from where it stopped.
    const auto length = static_cast<uint32_t>(kept->length);
    const uint32_t done = run_without_frame(kept->begin(), length);
    if (done == length) return;
    push_code_frame(*kept, frame_names.i, kept->env).pos = done;
}

// The body from after its `i` to its end.
bool VM::finish_library_body(Frame& f, Held& h) {
    const FastPathLoop& s = fast_.loops[h.library_loop - 1];
    const auto& l = h.locals.words;
    switch (s.kind) {
        case kTimes: {
            const int64_t* n = int_in(l[times_loop::kCount]);
            if (!n || *n == std::numeric_limits<int64_t>::min()) return false;
            l[times_loop::kCount]->value = *n - 1;
            break;
        }
        case kMap: {
            QForm* result = result_list(l[map_loop::kResult]);
            const int64_t* i = steppable(l[map_loop::kIndex]);
            if (stack.empty() || !result || !i) return false;
            Value x = std::move(stack.back());
            stack.pop_back();
            push_onto(l[map_loop::kResult], *result, std::move(x));
            l[map_loop::kIndex]->value = *i + 1;
            break;
        }
        case kFold: {
            const int64_t* i = steppable(l[fold_loop::kIndex]);
            if (!i) return false;
            l[fold_loop::kIndex]->value = *i + 1;
            break;
        }
        case kFilter: {
            Word* ok = l[filter_loop::kOk];
            const int64_t* depth = int_in(l[filter_loop::kDepth]);
            QForm* result = result_list(l[filter_loop::kResult]);
            const int64_t* i = steppable(l[filter_loop::kIndex]);
            if (stack.empty() || !plain(ok) || !plain(l[filter_loop::kValue]) || !depth || *depth < 0 || !result || !i ||
                !binds_plainly(stack.back(), current_env.get())) {
                return false;
            }
            ok->value = std::move(stack.back());
            stack.pop_back();
            while (stack.size() > static_cast<uint64_t>(*depth)) stack.pop_back();
            if (is_truthy(ok->value)) push_onto(l[filter_loop::kResult], *result, l[filter_loop::kValue]->value);
            l[filter_loop::kIndex]->value = *i + 1;
            break;
        }
        default: return false;
    }
    f.pos = f.length;
    return true;
}

bool VM::resume_library_body() {
    Frame& f = frames.back();
    Held& h = held_.back();
    const FastPathLoop& s = fast_.loops[h.library_loop - 1];
    if ((f.pos != s.resume_pos && f.pos != 0) || !find_locals(h, s)) return false;
    const size_t frames_before = frames.size();
    for (;;) {
        if (f.pos == s.resume_pos) {
            if (!finish_library_body(f, h)) return false;
            // The condition's frame would come and go unseen: it is decided
            // here, and the body starts again in the same frame.
            if (condition_of(h, s) != 1) return true;
            f.pos = 0;
        }
        ++fast_paths.library_loops;
        start_library_body(f, h);
        if (frames.size() != frames_before || f.pos != s.resume_pos) return frames.size() != frames_before || f.pos != 0;
        // The caller's code ran without a frame, binding nothing: the
        // locals found still stand, and the next round follows here.
    }
}

std::vector<std::string> VM::library_loop_words() const {
    std::vector<std::string> names;
    for (const FastPathLoop& s : fast_.loops) names.push_back(s.word);
    return names;
}

}  // namespace vesk
