// Values: container storage with iterative destruction, truth, equality,
// ordering, type codes, the number format, the two text forms and the typed
// accessors. Q-form and map operations that change storage live in qform.cpp.
#include "vesk/core/value.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vesk {

// ---------------------------------------------------------------------------
// Reading a value as the wrong kind.

void wrong_kind(Value::Kind held, Value::Kind wanted) {
    // Implements values: kinds held in boxes that are shared and copied on write, container
    // storage that is destroyed in a loop rather than by recursion, and the operations read off
    // values. Those operations are truth, type codes, equality, ordering, the number format, repr
    // and tostr text, and typed accessors. Equality and printing both walk nested containers with
    // an explicit list of frames, so a million-deep Q-form costs heap rather than native stack.
    // Reading a value as the wrong kind throws std::logic_error rather than VeskError.
    throw std::logic_error("value of kind " + std::to_string(held) + " read as kind " + std::to_string(wanted));
}

// ---------------------------------------------------------------------------
// Boxes.

void Value::destroy_box() noexcept {
    // Each boxed kind is deleted through its real type; Int, Double and None own no box.
    switch (kind()) {
        case String: delete static_cast<Boxed<std::string>*>(box_); break;
        case Qform: delete static_cast<Boxed<QForm>*>(box_); break;
        case Sym: delete static_cast<Boxed<Symbol>*>(box_); break;
        case Map: delete static_cast<Boxed<MapPtr>*>(box_); break;
        case Handle: delete static_cast<Boxed<HandlePtr>*>(box_); break;
        default: break;
    }
}

void Value::unshare() {
    Value copy;
    switch (kind()) {
        // The payload is copied into a fresh box and swapped in, so the old box loses this holder
        // when copy dies. For Q-forms and maps the new box still points at the same items or map.
        case String: copy = Value(get<std::string>(std::as_const(*this))); break;
        case Qform: copy = Value(get<QForm>(std::as_const(*this))); break;
        case Sym: copy = Value(get<Symbol>(std::as_const(*this))); break;
        case Map: copy = Value(get<MapPtr>(std::as_const(*this))); break;
        case Handle: copy = Value(get<HandlePtr>(std::as_const(*this))); break;
        default: return;
    }
    swap(copy);
}

std::string_view inline_op_name(InlineOp op) {
    switch (op) {
        case InlineOp::None: return "";
        case InlineOp::Dup: return "dup";
        case InlineOp::Drop: return "drop";
        case InlineOp::Swap: return "swap";
        case InlineOp::Add: return "+";
        case InlineOp::Sub: return "-";
        case InlineOp::Mul: return "*";
        case InlineOp::Lt: return "<";
        case InlineOp::Eq: return "=";
        case InlineOp::Over: return "over";
        case InlineOp::Rot: return "rot";
        case InlineOp::Tuck: return "tuck";
        case InlineOp::Nip: return "nip";
        case InlineOp::Gt: return ">";
        case InlineOp::Mod: return "mod";
        case InlineOp::Div: return "div";
        case InlineOp::If: return "if";
    }
    return "";
}

InlineOp inline_op_of(uint32_t name_id) {
    // Index: op; value: the id of its name.
    static const std::vector<uint32_t> ids = [] {
        std::vector<uint32_t> v(kInlineOpCount, 0);
        for (size_t op = 1; op < kInlineOpCount; ++op) v[op] = intern_name(inline_op_name(static_cast<InlineOp>(op)));
        return v;
    }();
    // Id 0 never names an op; any other id is found by a linear scan.
    if (name_id == 0) return InlineOp::None;
    for (size_t op = 1; op < kInlineOpCount; ++op) {
        if (ids[op] == name_id) return static_cast<InlineOp>(op);
    }
    return InlineOp::None;
}

// ---------------------------------------------------------------------------
// Container storage.
//
// A value nested a million deep would die by a million nested destructor
// calls. The allocator below cuts that chain: a container destroyed while
// another one is already being destroyed on this thread hands its elements to
// the outermost destruction, which drains them in a loop.
namespace {

// Non-null only while an outermost destroy_container runs on this thread; it points at that call's
// work list.
thread_local ValueVector* pending_values = nullptr;

bool holds_container(const Value& v) {
    return v.kind() == Value::Qform || v.kind() == Value::Map;
}

template <class C>
void destroy_container(C* p) {
    // A container dying inside another destruction only checks whether it holds containers. If
    // not, its elements die right here, at most one level down. If so, it moves every element to
    // the outermost work list and then destroys the husks.
    if (pending_values) {
        // Flat containers cannot nest further: destroy them right here and
        // spare the work list the traffic.
        bool nested = false;
        if constexpr (std::is_base_of_v<ValueVector, C>) {
            for (const Value& v : *p)
                if (holds_container(v)) { nested = true; break; }
            if (nested) {
                pending_values->insert(pending_values->end(), std::make_move_iterator(p->begin()),
                                       std::make_move_iterator(p->end()));
            }
        } else {
            for (auto& kv : *p)
                if (holds_container(kv.second)) { nested = true; break; }
            if (nested)
                for (auto& kv : *p) pending_values->push_back(std::move(kv.second));
        }
        // After a move, the destructor meets only moved-from values and frees the storage.
        p->~C();
        return;
    }
    // Outermost call: once pending_values is set, any container element that dies during p->~C()
    // hands its own elements to work rather than recursing. Each value popped in the loop may add
    // more, so native depth stays bounded however deep the nesting goes.
    ValueVector work;
    pending_values = &work;
    p->~C();
    while (!work.empty()) {
        Value v = std::move(work.back());
        work.pop_back();
        // v dies here and may add its own elements to work.
    }
    // Reset so the next top-level destruction starts its own list.
    pending_values = nullptr;
}

// Memory comes from std::allocator; the only change is destroy, which sends value-vector-derived
// and ValueMap storage through destroy_container. allocate_shared destroys its object through this
// hook when the last owner lets go.
template <class T>
struct DeepAllocator {
    using value_type = T;
    DeepAllocator() = default;
    template <class U>
    DeepAllocator(const DeepAllocator<U>&) {}

    T* allocate(size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, size_t n) { std::allocator<T>{}.deallocate(p, n); }

    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    void destroy(U* p) {
        if constexpr (std::is_base_of_v<ValueVector, U> || std::is_same_v<U, ValueMap>)
            destroy_container(p);
        else
            p->~U();
    }
    // Stateless, so every instance compares equal.
    template <class U>
    bool operator==(const DeepAllocator<U>&) const { return true; }
};

}  // namespace

std::shared_ptr<ValueVector> make_items(ValueVector v) {
    // Each storage maker goes through allocate_shared with DeepAllocator, so storage made this way
    // gets the looped destruction.
    return std::allocate_shared<ValueVector>(DeepAllocator<ValueVector>{}, std::move(v));
}

MapPtr make_empty_map() { return std::allocate_shared<ValueMap>(DeepAllocator<ValueMap>{}); }

MapPtr make_map(ValueMap m) {
    return std::allocate_shared<ValueMap>(DeepAllocator<ValueMap>{}, std::move(m));
}

// ---------------------------------------------------------------------------
// QForm members.

const Value& QForm::at(uint64_t i) const {
    // i is relative to the view, so the element sits at offset + i of the shared storage.
    if (!items || i >= length) throw VeskError("Q-form index out of range");
    materialise();
    return (*items)[offset + i];
}

QForm QForm::from_vector(ValueVector v) {
    // Empty Q-forms hold no storage at all.
    if (v.empty()) return QForm{};
    size_t n = v.size();
    return QForm{make_items(std::move(v)), 0, n, nullptr};
}

QForm QForm::from_bytes(std::vector<uint8_t> data) {
    if (data.empty()) return QForm{};
    const size_t n = data.size();
    // Bytes stay packed in the byte buffer until fill_from_bytes turns them into values.
    auto store = std::allocate_shared<ByteItems>(DeepAllocator<ByteItems>{});
    store->bytes = std::move(data);
    return QForm{std::move(store), 0, n, nullptr};
}

void QForm::fill_from_bytes() const {
    auto* store = static_cast<ByteItems*>(items.get());
    store->reserve(store->bytes.size());
    // Each byte becomes an Int from 0 to 255.
    for (uint8_t b : store->bytes) store->emplace_back(int64_t{b});
    // Swapping with an empty vector frees the buffer's capacity, which clear would keep.
    std::vector<uint8_t>().swap(store->bytes);
}

QForm QForm::with_env(const QForm& q, std::shared_ptr<Env> env) {
    // Shares the storage and view; only the environment differs.
    return QForm{q.items, q.offset, q.length, std::move(env)};
}

namespace {
// Negative indexes count from the end; both ends are clamped to [0, n].
int64_t clamp_index(int64_t i, int64_t n) {
    // With n = 5: -2 gives 3, -9 gives 0, and 9 gives 5.
    if (i < 0) i += n;
    if (i < 0) return 0;
    return i > n ? n : i;
}
}  // namespace

QForm QForm::slice(int64_t start, int64_t end) const {
    int64_t n = static_cast<int64_t>(length);
    start = clamp_index(start, n);
    end = clamp_index(end, n);
    // An empty or reversed range yields a Q-form with no storage. For length 5, slice(1, -1)
    // covers items 1 to 3.
    if (start >= end) return QForm{};
    QForm r{items, offset + static_cast<size_t>(start), static_cast<size_t>(end - start), env};
    r.compact();
    return r;
}

// An empty view drops its storage. A view over more than 256 stored items, and under a quarter of
// them, gets a copy of just its own items. A 3-item slice of 1000 items would copy, while a
// 100-item slice of 300 would not.
void QForm::compact() {
    if (length == 0) {
        items.reset();
        offset = 0;
        return;
    }
    if (!items) return;
    if (const uint8_t* b = byte_data()) {
        const size_t stored = static_cast<const ByteItems*>(items.get())->bytes.size();
        if (stored > 256 && stored > 4 * length) {
            *this = from_bytes(std::vector<uint8_t>(b, b + length));
        }
        return;
    }
    // A small view must not keep a big vector alive.
    if (items->size() > 256 && items->size() > 4 * length) {
        // begin() to end() spans only this view.
        ValueVector v(begin(), end());
        items = make_items(std::move(v));
        offset = 0;
    }
}

// ---------------------------------------------------------------------------
// Truth, type codes, equality, ordering.

int type_code(const Value& v) {
    size_t i = v.index();
    // Int gives 0, and every other kind its index minus one.
    return i == Value::Int ? 0 : static_cast<int>(i) - 1;
}

bool is_truthy(const Value& v) {
    switch (v.kind()) {
        case Value::Int: return get<int64_t>(v) != 0;
        // NaN != 0.0 holds, so NaN is true; -0.0 equals 0.0, so it is false.
        case Value::Double: return get<double>(v) != 0.0;
        case Value::String: return !get<std::string>(v).empty();
        case Value::Qform: return get<QForm>(v).length != 0;
        case Value::Sym: return true;
        case Value::Map: {
            const MapPtr& m = get<MapPtr>(v);
            return m && !m->empty();
        }
        case Value::Handle: return get<HandlePtr>(v) != nullptr;
        case Value::None: return false;
    }
    return false;
}

namespace {

constexpr double two63 = 9223372036854775808.0;

bool int_equals_double(int64_t i, double d) {
    // Non-finite, fractional and out-of-range doubles are turned away before the cast, which is
    // defined only inside the int64 range. i64max against 2^63 stops at d >= two63.
    if (!std::isfinite(d) || d != std::floor(d) || d < -two63 || d >= two63) return false;
    return static_cast<int64_t>(d) == i;
}

bool map_empty(const MapPtr& m) { return !m || m->empty(); }

// One level of an equality walk: two element ranges or two map ranges that
// must match pairwise.
struct EqFrame {
    // For Q-forms, a runs to a_end while b steps alongside, since the lengths were checked equal;
    // the map iterators do the same for maps, and is_map chooses between the two.
    const Value* a = nullptr;
    const Value* b = nullptr;
    const Value* a_end = nullptr;
    ValueMap::const_iterator ma, mb, ma_end;
    bool is_map = false;
};

// Compares scalars and the cheap facts of containers. For two containers that
// need an element walk it pushes a frame and reports equal so far.
bool equal_step(const Value& a, const Value& b, std::vector<EqFrame>& work) {
    Value::Kind ka = a.kind(), kb = b.kind();
    if (ka != kb) {
        // Int with Double is the only pair of different kinds that can be equal.
        if (ka == Value::Int && kb == Value::Double) return int_equals_double(get<int64_t>(a), get<double>(b));
        if (ka == Value::Double && kb == Value::Int) return int_equals_double(get<int64_t>(b), get<double>(a));
        return false;
    }
    switch (ka) {
        case Value::Int: return get<int64_t>(a) == get<int64_t>(b);
        case Value::Double: return get<double>(a) == get<double>(b);
        case Value::String: return get<std::string>(a) == get<std::string>(b);
        case Value::Sym: return get<Symbol>(a).name == get<Symbol>(b).name;
        case Value::Handle: return get<HandlePtr>(a) == get<HandlePtr>(b);
        case Value::None: return true;
        case Value::Qform: {
            const QForm& qa = get<QForm>(a);
            const QForm& qb = get<QForm>(b);
            if (qa.length != qb.length) return false;
            // Same storage and offset means the same elements, so no walk is needed; this is why a
            // view holding NaN equals itself.
            if (qa.length == 0 || (qa.items == qb.items && qa.offset == qb.offset)) return true;
            // A null item vector with nonzero length.
            if (!qa.items || !qb.items) return false;  // a broken view never equals a real one
            const uint8_t* ba = qa.byte_data();
            const uint8_t* bb = qb.byte_data();
            // Two byte stores compare with memcmp.
            if (ba && bb) return std::memcmp(ba, bb, qa.length) == 0;
            EqFrame f;
            f.a = qa.begin();
            f.b = qb.begin();
            f.a_end = qa.end();
            work.push_back(f);
            return true;
        }
        case Value::Map: {
            const MapPtr& ma = get<MapPtr>(a);
            const MapPtr& mb = get<MapPtr>(b);
            // A null map and an empty map count as equal.
            if (map_empty(ma) || map_empty(mb)) return map_empty(ma) && map_empty(mb);
            // Equal sizes let the walk advance mb alongside ma with only ma's end checked.
            if (ma->size() != mb->size()) return false;
            if (ma == mb) return true;
            EqFrame f;
            f.is_map = true;
            f.ma = ma->begin();
            f.mb = mb->begin();
            f.ma_end = ma->end();
            work.push_back(f);
            return true;
        }
    }
    return false;
}

bool equal_walk(const Value& a, const Value& b) {
    std::vector<EqFrame> work;
    // Depth first: each frame yields one pair at a time, and the first unequal pair ends the walk.
    if (!equal_step(a, b, work)) return false;
    while (!work.empty()) {
        EqFrame& f = work.back();
        const Value* va;
        const Value* vb;
        if (f.is_map) {
            if (f.ma == f.ma_end) { work.pop_back(); continue; }
            // Maps match only if their keys come out in the same order, pair by pair.
            if (f.ma->first != f.mb->first) return false;
            va = &f.ma->second;
            vb = &f.mb->second;
            ++f.ma;
            ++f.mb;
        } else {
            if (f.a == f.a_end) { work.pop_back(); continue; }
            va = f.a++;
            vb = f.b++;
        }
        // f may dangle from here: equal_step can grow the work list.
        if (!equal_step(*va, *vb, work)) return false;
    }
    return true;
}

}  // namespace

bool values_equal(const Value& a, const Value& b) {
    Value::Kind k = a.kind();
    // A non-container cannot open a frame, so an empty list is enough.
    if (k != Value::Qform && k != Value::Map) {
        std::vector<EqFrame> none;
        return equal_step(a, b, none);
    }
    return equal_walk(a, b);
}

bool qforms_equal(const QForm& a, const QForm& b) {
    if (a.length != b.length) return false;
    // The same shortcuts as equal_step, taken before boxing both views into Values.
    if (a.length == 0 || (a.items == b.items && a.offset == b.offset)) return true;
    return equal_walk(Value(a), Value(b));
}

bool maps_equal(const MapPtr& a, const MapPtr& b) {
    if (map_empty(a) || map_empty(b)) return map_empty(a) && map_empty(b);
    return equal_walk(Value(a), Value(b));
}

namespace {

// Exact comparison of an integer with a double, without rounding the integer.
bool int_less_double(int64_t a, double b) {
    // Compares against floor(b), which is exact when b lies inside the range. For a = 3: b = 3.5
    // gives fi = 3 with a fraction left, so the result is true; b = 3.0 is false. b = -2^63
    // against i64min is false.
    if (std::isnan(b)) return false;
    // 2^63 and above exceed every int64, and anything below -2^63 is under all of them.
    if (b >= two63) return true;
    if (b < -two63) return false;
    double f = std::floor(b);
    int64_t fi = static_cast<int64_t>(f);
    if (a < fi) return true;
    return a == fi && b > f;
}

bool double_less_int(double a, int64_t b) {
    if (std::isnan(a)) return false;
    if (a < -two63) return true;
    if (a >= two63) return false;
    // Against an integer b, a < b holds exactly when floor(a) < b. For -3.5 < -3: floor gives -4,
    // which is less, so true. -2^63 against i64min is false.
    return static_cast<int64_t>(std::floor(a)) < b;
}

bool bytes_less(std::string_view a, std::string_view b) {
    // std::string_view compares through char_traits<char>, which compares as
    // unsigned char.
    return a.compare(b) < 0;
}

}  // namespace

bool value_less(const Value& a, const Value& b) {
    Value::Kind ka = a.kind(), kb = b.kind();
    if (ka == Value::Int && kb == Value::Int) return get<int64_t>(a) < get<int64_t>(b);
    if (ka == Value::Int && kb == Value::Double) return int_less_double(get<int64_t>(a), get<double>(b));
    if (ka == Value::Double && kb == Value::Int) return double_less_int(get<double>(a), get<int64_t>(b));
    // Any comparison with NaN is false.
    if (ka == Value::Double && kb == Value::Double) return get<double>(a) < get<double>(b);
    if (ka == Value::String && kb == Value::String)
        return bytes_less(get<std::string>(a), get<std::string>(b));
    if (ka == Value::Sym && kb == Value::Sym) return bytes_less(get<Symbol>(a).name, get<Symbol>(b).name);
    throw VeskError("cannot compare incompatible types " + std::to_string(type_code(a)) + " and " +
                    std::to_string(type_code(b)));
}

// ---------------------------------------------------------------------------
// Text forms.

std::string format_number(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    // Catches both zeros, so -0.0 prints "0.0".
    if (x == 0) return "0.0";
    char buf[64];
    // Integral values under 1e15 get one decimal ("42.0"); all others get up to 15 significant
    // digits ("1e+15", "0.1", "1e-05").
    if (std::floor(x) == x && std::fabs(x) < 1e15)
        std::snprintf(buf, sizeof buf, "%.1f", x);
    else
        std::snprintf(buf, sizeof buf, "%.15g", x);
    return buf;
}

namespace {

void append_quoted(std::string& out, std::string_view bytes) {
    out += '"';
    // Unchanged bytes are copied in runs, flushed before each escape.
    size_t run = 0;  // start of the pending run of bytes copied unchanged
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        const char* esc = nullptr;
        switch (c) {
            case '\\': esc = "\\\\"; break;
            case '"': esc = "\\\""; break;
            case '\n': esc = "\\n"; break;
            case '\r': esc = "\\r"; break;
            case '\t': esc = "\\t"; break;
            case '\b': esc = "\\b"; break;
            case '\f': esc = "\\f"; break;
            case 0: esc = "\\0"; break;
            default:
                // Printable ASCII and every byte from 0x80 up pass through unchanged; only control
                // bytes and 0x7F reach the hex escape.
                if (c >= 0x20 && c != 0x7F) continue;
        }
        // Flush the pending run, then restart it just past this byte.
        out.append(bytes.data() + run, i - run);
        run = i + 1;
        if (esc) {
            out += esc;
        } else {
            // Byte 0x1b comes out as \x1b.
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out.append(bytes.data() + run, bytes.size() - run);
    out += '"';
}

// One open container of a text-form walk.
struct ReprFrame {
    const Value* it = nullptr;
    const Value* end = nullptr;
    ValueMap::const_iterator mit, mend;
    bool is_map = false;
    // Suppresses the separator before a container's first element.
    bool first = true;
};

// Decimal text of an integer.
struct IntText {
    // 24 characters hold any int64, sign included, so to_chars cannot run short.
    explicit IntText(int64_t x) : size(static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, x).ptr - buf)) {}
    operator std::string_view() const { return {buf, size}; }
    char buf[24];
    size_t size;
};

// Writes a scalar or an empty container, or opens a non-empty container.
void repr_step(std::string& out, const Value& v, std::vector<ReprFrame>& work) {
    switch (v.kind()) {
        case Value::Int: out += std::string_view(IntText(get<int64_t>(v))); return;
        case Value::Double: out += format_number(get<double>(v)); return;
        case Value::String: append_quoted(out, get<std::string>(v)); return;
        case Value::Sym: out += get<Symbol>(v).name; return;
        case Value::Handle: out += "<handle>"; return;
        case Value::None: out += "None"; return;
        case Value::Qform: {
            const QForm& q = get<QForm>(v);
            // A view with no storage prints as empty.
            if (q.length == 0 || !q.items) { out += "[]"; return; }
            out += "[ ";
            ReprFrame f;
            f.it = q.begin();
            f.end = q.end();
            work.push_back(f);
            return;
        }
        case Value::Map: {
            const MapPtr& m = get<MapPtr>(v);
            if (map_empty(m)) { out += "{}"; return; }
            out += "{ ";
            ReprFrame f;
            f.is_map = true;
            f.mit = m->begin();
            f.mend = m->end();
            work.push_back(f);
            return;
        }
    }
}

void repr_into(std::string& out, const Value& v) {
    std::vector<ReprFrame> work;
    repr_step(out, v, work);
    // For {1, QForm{}}: "[ " opens a frame, then "1", then a space, then "[]" for the empty
    // Q-form, then " ]" when the frame runs out, giving "[ 1 [] ]".
    while (!work.empty()) {
        ReprFrame& f = work.back();
        const Value* next;
        if (f.is_map) {
            // Maps close with " }" and separate entries with ", ".
            if (f.mit == f.mend) { out += " }"; work.pop_back(); continue; }
            if (!f.first) out += ", ";
            // Keys are always quoted like strings.
            append_quoted(out, f.mit->first);
            out += ": ";
            next = &f.mit->second;
            ++f.mit;
        } else {
            if (f.it == f.end) { out += " ]"; work.pop_back(); continue; }
            if (!f.first) out += ' ';
            next = f.it++;
        }
        f.first = false;
        repr_step(out, *next, work);  // f may dangle after this
    }
}

}  // namespace

std::string quote_string(std::string_view bytes) {
    std::string out;
    // A lower bound: escapes can only lengthen the text.
    out.reserve(bytes.size() + 2);
    append_quoted(out, bytes);
    return out;
}

std::string repr_value(const Value& v) {
    // Numbers turn into text by the million in string building.
    if (v.kind() == Value::Int) return std::string(IntText(get<int64_t>(v)));
    std::string out;
    repr_into(out, v);
    return out;
}

std::string tostr_value(const Value& v) {
    // Only a top-level string or symbol is left bare; every other value takes its repr.
    if (v.kind() == Value::Int) return std::string(IntText(get<int64_t>(v)));
    if (v.kind() == Value::String) return get<std::string>(v);
    if (v.kind() == Value::Sym) return get<Symbol>(v).name;
    return repr_value(v);
}

std::string repr_qform(const QForm& q) {
    // Empty views and maps are answered without boxing them into a Value.
    if (q.length == 0 || !q.items) return "[]";
    return repr_value(Value(q));
}

std::string repr_map(const MapPtr& m) {
    if (map_empty(m)) return "{}";
    return repr_value(Value(m));
}

// ---------------------------------------------------------------------------
// Typed accessors.

namespace {
// The message names the context and the type code of the value found.
[[noreturn]] void type_error(const Value& v, std::string_view ctx) {
    std::string msg = "expected ";
    msg += ctx;
    msg += ", got type ";
    msg += std::to_string(type_code(v));
    throw VeskError(std::move(msg));
}
}  // namespace

int64_t expect_int(const Value& v, std::string_view ctx) {
    if (auto p = get_if<int64_t>(&v)) return *p;
    if (auto d = get_if<double>(&v)) {
        // Truncates toward zero. -2^63 is allowed, but 2^63 is not, since no int64 reaches it.
        if (std::isfinite(*d) && *d >= -two63 && *d < two63) return static_cast<int64_t>(*d);
        std::string msg = "numeric overflow converting to integer in ";
        msg += ctx;
        throw VeskError(std::move(msg));
    }
    type_error(v, ctx);
}

double expect_number(const Value& v, std::string_view ctx) {
    if (auto d = get_if<double>(&v)) return *d;
    // Ints beyond 2^53 may round when converted.
    if (auto p = get_if<int64_t>(&v)) return static_cast<double>(*p);
    type_error(v, ctx);
}

const std::string& expect_string(const Value& v, std::string_view ctx) {
    if (auto p = get_if<std::string>(&v)) return *p;
    type_error(v, ctx);
}

const QForm& expect_qform(const Value& v, std::string_view ctx) {
    if (auto p = get_if<QForm>(&v)) return *p;
    type_error(v, ctx);
}

QForm take_qform(Value& v, std::string_view ctx) {
    auto p = get_if<QForm>(&v);
    if (!p) type_error(v, ctx);
    QForm q = std::move(*p);
    // The moved-from view must read as empty, not as a length without a vector.
    *p = QForm{};
    return q;
}

const Symbol& expect_symbol(const Value& v, std::string_view ctx) {
    if (auto p = get_if<Symbol>(&v)) return *p;
    type_error(v, ctx);
}

const MapPtr& expect_map(const Value& v, std::string_view ctx) {
    if (auto p = get_if<MapPtr>(&v)) return *p;
    type_error(v, ctx);
}

MapPtr take_map(Value& v, std::string_view ctx) {
    auto p = get_if<MapPtr>(&v);
    if (!p) type_error(v, ctx);
    // A moved-from shared_ptr is null, which reads as an empty map everywhere here.
    return std::move(*p);
}

const HandlePtr& expect_handle(const Value& v, std::string_view ctx) {
    if (auto p = get_if<HandlePtr>(&v)) return *p;
    type_error(v, ctx);
}

void attach_env_if_missing(Value& v, const std::shared_ptr<Env>& env) {
    // A null env does nothing, and only a Q-form without an environment gets one.
    if (!env) return;
    if (auto q = get_if<QForm>(&v); q && !q->env) q->env = env;
}

}  // namespace vesk
