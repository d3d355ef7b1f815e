// The one value type of the language and the operations every other file
// needs on it: truth, equality, ordering, type codes, the two text forms and
// the typed accessors through which built-in words check their arguments.
//
// Everything but numbers and None is boxed and shared between copies until
// one of them changes (see Value); Q-form elements and maps are shared and
// copied on write once more below that. Nested containers
// are walked with explicit work lists, never native recursion, so values
// nested a million deep print, compare and die without exhausting the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vesk/core/error.h"
#include "vesk/core/interned_names.h"

namespace vesk {

class Value;
struct Env;
class IOHandle;

// A word name. Hash and interned id are computed once, when the symbol is
// made, because the run loop looks names up far more often than it makes
// them; symbols of the same name share the id.
struct Symbol {
    Symbol() = default;
    explicit Symbol(std::string n) : name(std::move(n)), hash(hash_of(name)), id(intern_name(name)) {}
    // A symbol made from data: it takes the id of a name already known (a
    // word's, or one in source text) and adds none.
    static Symbol from_data(std::string n) {
        Symbol s;
        s.name = std::move(n);
        s.hash = hash_of(s.name);
        s.id = find_interned_name(s.name);
        return s;
    }
    static size_t hash_of(std::string_view s) { return std::hash<std::string_view>{}(s); }
    bool operator==(const Symbol& o) const { return name == o.name; }

    std::string name;
    size_t hash = hash_of({});
    uint32_t id = 0;
};

// A name together with its hash, so that a symbol's hash computed once at
// read time serves every lookup; id is the interned id, 0 when not known.
struct PrehashedName {
    std::string_view name;
    size_t hash;
    uint32_t id = 0;
};

// None.
struct Nil {
    bool operator==(const Nil&) const { return true; }
};

using ValueVector = std::vector<Value>;

// Storage of a Q-form whose elements are all integers 0..255, one byte each
// (a Value costs sixteen). The element vector stays empty until something
// needs the elements as values: then it is filled once, for every view on
// the storage, and the bytes go.
struct ByteItems : ValueVector {
    std::vector<uint8_t> bytes;
};

// A quoted list: a view on a shared element vector, plus the environment it
// closes over (null for none).
struct QForm {
    std::shared_ptr<ValueVector> items;
    size_t offset = 0;
    size_t length = 0;
    std::shared_ptr<Env> env;

    bool empty() const { return length == 0; }
    const Value* begin() const;
    const Value* end() const;

    // Element i; "Q-form index out of range" past the view.
    const Value& at(uint64_t i) const;
    static QForm from_vector(ValueVector v);
    static QForm with_env(const QForm& q, std::shared_ptr<Env> env);
    QForm slice(int64_t start, int64_t end) const;
    // Gives up a large vector for a compact copy when the view holds little of it.
    void compact();

    // A Q-form of the byte values of data, stored one byte each.
    static QForm from_bytes(std::vector<uint8_t> data);
    // The view's first byte while its storage is still bytes, else null.
    const uint8_t* byte_data() const;
    // Turns byte storage into element values; a no-op for any other view.
    void materialise() const;

private:
    bool byte_stored() const;
    void fill_from_bytes() const;
};

// Map keys in ascending byte order, compared in place: keys are mostly
// short, where a byte loop beats a call to memcmp.
struct KeyLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        const size_t n = a.size() < b.size() ? a.size() : b.size();
        for (size_t k = 0; k < n; ++k) {
            const auto x = static_cast<unsigned char>(a[k]);
            const auto y = static_cast<unsigned char>(b[k]);
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }
};
using ValueMap = std::map<std::string, Value, KeyLess>;
using MapPtr = std::shared_ptr<ValueMap>;
using HandlePtr = std::shared_ptr<IOHandle>;

// What a symbol token does when the run loop meets it and the word it names
// is still the one loaded at start-up: a handful of the commonest words run
// inline there (see VM::run). Fixed by the name alone, so that every copy of
// the symbol carries it.
enum class InlineOp : uint8_t {
    None,
    Dup, Drop, Swap, Add, Sub, Mul, Lt, Eq,
    // Library words, whose own call would push a frame.
    Over, Rot, Tuck, Nip, Gt, Mod, Div,
    // Done by the VM itself (VM::run_if_here), not on the stack alone.
    If,
};
inline constexpr size_t kInlineOpCount = static_cast<size_t>(InlineOp::If) + 1;
inline constexpr bool inline_op_is_library_word(InlineOp op) { return op >= InlineOp::Over; }
// The word an op stands for, by name; "" for None.
std::string_view inline_op_name(InlineOp op);
InlineOp inline_op_of(uint32_t name_id);

// A value: sixteen bytes, a kind tag and eight bytes of payload.
//
// Integers, doubles and None live in the payload; strings, Q-forms, symbols,
// maps and handles live in a box the value points to, shared by its copies
// and counted without atomics: no value crosses between threads except as a
// deep copy. A box is copied before it is changed while shared, so copies
// behave as separate values: every mutable access (non-const get, get_if,
// and their moves) goes through unshare(). A symbol also keeps its interned
// id and inline op beside the tag, for the run loop's dispatch. A moved-from
// value is None.
class Value {
public:
    // Alternative indexes, also the order of the language's type codes.
    enum Kind : size_t { Int, Double, String, Qform, Sym, Map, Handle, None };

    Value() noexcept : int_(0), tag_(None) {}
    Value(Nil) noexcept : int_(0), tag_(None) {}
    Value(int64_t x) noexcept : int_(x), tag_(Int) {}
    // Narrower integers are Ints too. Unsigned 64-bit ones are refused: they
    // would wrap silently. So is bool, which is not a number here.
    template <class T>
        requires std::is_integral_v<T> && (!std::is_same_v<T, bool>) &&
                 (std::is_signed_v<T> || sizeof(T) < sizeof(int64_t))
    Value(T x) noexcept : int_(x), tag_(Int) {}
    Value(bool) = delete;
    Value(std::nullptr_t) = delete;
    Value(double x) noexcept : dbl_(x), tag_(Double) {}
    Value(const std::string& s) : box_(new Boxed<std::string>{1, s}), tag_(String) {}
    Value(std::string&& s) : box_(new Boxed<std::string>{1, std::move(s)}), tag_(String) {}
    Value(const char* s) : box_(new Boxed<std::string>{1, s}), tag_(String) {}
    Value(const QForm& q) : box_(new Boxed<QForm>{1, q}), tag_(Qform) {}
    Value(QForm&& q) : box_(new Boxed<QForm>{1, std::move(q)}), tag_(Qform) {}
    Value(const Symbol& s) : Value(Symbol(s)) {}
    Value(Symbol&& s) : tag_(Sym), op_(inline_op_of(s.id)), id_(s.id) { box_ = new Boxed<Symbol>{1, std::move(s)}; }
    Value(const MapPtr& m) : box_(new Boxed<MapPtr>{1, m}), tag_(Map) {}
    Value(MapPtr&& m) : box_(new Boxed<MapPtr>{1, std::move(m)}), tag_(Map) {}
    Value(const HandlePtr& h) : box_(new Boxed<HandlePtr>{1, h}), tag_(Handle) {}
    Value(HandlePtr&& h) : box_(new Boxed<HandlePtr>{1, std::move(h)}), tag_(Handle) {}

    [[gnu::always_inline]] Value(const Value& o) noexcept {
        std::memcpy(static_cast<void*>(this), &o, sizeof(Value));
        if (boxed(tag_)) ++static_cast<BoxHeader*>(box_)->refs;
    }
    [[gnu::always_inline]] Value(Value&& o) noexcept {
        std::memcpy(static_cast<void*>(this), &o, sizeof(Value));
        o.tag_ = None;
        o.op_ = InlineOp::None;
        o.int_ = 0;
    }
    ~Value() {
        if (boxed(tag_)) release();
    }

    // The old content dies only once the new one stands, since o may live
    // inside it (an element of the Q-form or map this value holds).
    Value& operator=(const Value& o) noexcept {
        Value t(o);
        swap(t);
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        Value t(std::move(o));
        swap(t);
        return *this;
    }

    void swap(Value& o) noexcept {
        alignas(Value) unsigned char t[sizeof(Value)];
        std::memcpy(t, static_cast<void*>(this), sizeof(Value));
        std::memcpy(static_cast<void*>(this), &o, sizeof(Value));
        std::memcpy(static_cast<void*>(&o), t, sizeof(Value));
    }
    friend void swap(Value& a, Value& b) noexcept { a.swap(b); }

    Kind kind() const { return static_cast<Kind>(tag_); }
    size_t index() const { return tag_; }
    // A symbol's interned id (0: none) and inline op; 0 and None for every
    // other value.
    uint32_t symbol_id() const { return id_; }
    // Whether no other value shares this one's box (always, for unboxed
    // kinds): a change through it is seen by no one else.
    bool sole_holder() const { return !boxed(tag_) || static_cast<const BoxHeader*>(box_)->refs == 1; }
    InlineOp inline_op() const { return op_; }

    // The kind that holds T.
    template <class T>
    static constexpr Kind kind_of() {
        if constexpr (std::is_same_v<T, int64_t>) return Int;
        else if constexpr (std::is_same_v<T, double>) return Double;
        else if constexpr (std::is_same_v<T, std::string>) return String;
        else if constexpr (std::is_same_v<T, QForm>) return Qform;
        else if constexpr (std::is_same_v<T, Symbol>) return Sym;
        else if constexpr (std::is_same_v<T, MapPtr>) return Map;
        else if constexpr (std::is_same_v<T, HandlePtr>) return Handle;
        else if constexpr (std::is_same_v<T, Nil>) return None;
        else static_assert(sizeof(T) == 0, "not a Value alternative");
    }

private:
    template <class T> friend T* get_if(Value* v);
    template <class T> friend Value rebox(Value&& v, T&& x);
    template <class T> friend const T* get_if(const Value* v) noexcept;
    template <class T> friend T& get(Value& v);
    template <class T> friend const T& get(const Value& v);
    template <class T> friend T&& get(Value&& v);

    struct BoxHeader {
        uint64_t refs;
    };
    template <class T>
    struct Boxed : BoxHeader {
        template <class A>
        Boxed(uint64_t r, A&& a) : BoxHeader{r}, value(std::forward<A>(a)) {}
        T value;
    };

    static constexpr bool boxed(uint8_t tag) {
        return (1u << tag) & ((1u << String) | (1u << Qform) | (1u << Sym) | (1u << Map) | (1u << Handle));
    }
    // The last reference goes: the box dies.
    void release() noexcept {
        if (--static_cast<BoxHeader*>(box_)->refs == 0) destroy_box();
    }
    void destroy_box() noexcept;
    // Gives this value a box of its own before it is changed.
    void unshare();

    template <class T>
    T& slot() noexcept {
        if constexpr (std::is_same_v<T, int64_t>) return int_;
        else if constexpr (std::is_same_v<T, double>) return dbl_;
        else if constexpr (std::is_same_v<T, Nil>) return nil_;
        else return static_cast<Boxed<T>*>(box_)->value;
    }
    template <class T>
    T& unshared_slot() {
        if constexpr (!std::is_same_v<T, int64_t> && !std::is_same_v<T, double> && !std::is_same_v<T, Nil>) {
            if (static_cast<BoxHeader*>(box_)->refs != 1) [[unlikely]] unshare();
        }
        return slot<T>();
    }

    union {
        int64_t int_;
        double dbl_;
        void* box_;
    };
    uint8_t tag_;
    InlineOp op_ = InlineOp::None;
    uint32_t id_ = 0;
    static inline Nil nil_;
};

static_assert(sizeof(Value) == 16, "the run loop and every list hold values by the sixteen bytes");
static_assert(std::is_nothrow_move_constructible_v<Value> && std::is_nothrow_move_assignable_v<Value>,
              "stack growth must move values, not copy them");

// Reading a value as the wrong kind is a fault of the caller, who checks
// kind() first.
[[noreturn]] void wrong_kind(Value::Kind held, Value::Kind wanted);

// A shared box is copied first, which can fail as memory runs out.
template <class T>
T* get_if(Value* v) {
    return v->kind() == Value::kind_of<T>() ? &v->unshared_slot<T>() : nullptr;
}
template <class T>
const T* get_if(const Value* v) noexcept {
    return v->kind() == Value::kind_of<T>() ? &const_cast<Value*>(v)->slot<T>() : nullptr;
}
template <class T>
T& get(Value& v) {
    if (v.kind() != Value::kind_of<T>()) [[unlikely]] wrong_kind(v.kind(), Value::kind_of<T>());
    return v.unshared_slot<T>();
}
template <class T>
const T& get(const Value& v) {
    if (v.kind() != Value::kind_of<T>()) [[unlikely]] wrong_kind(v.kind(), Value::kind_of<T>());
    return const_cast<Value&>(v).slot<T>();
}
template <class T>
T&& get(Value&& v) {
    return std::move(get<T>(v));
}

// x as a value, in v's box when v alone holds one of x's kind: a word that
// took a container out of a popped value hands the changed one back without
// a new box.
template <class T>
Value rebox(Value&& v, T&& x) {
    using U = std::remove_cvref_t<T>;
    static_assert(!std::is_same_v<U, Symbol>, "a symbol's id and op are kept beside its box");
    if (v.kind() != Value::kind_of<U>() || static_cast<Value::BoxHeader*>(v.box_)->refs != 1) {
        return Value(std::forward<T>(x));
    }
    v.slot<U>() = std::forward<T>(x);
    return std::move(v);
}

// Only byte storage is ever shorter than a view on it.
inline bool QForm::byte_stored() const { return items && items->size() < offset + length; }
inline const uint8_t* QForm::byte_data() const {
    return byte_stored() ? static_cast<const ByteItems*>(items.get())->bytes.data() + offset : nullptr;
}
inline void QForm::materialise() const {
    if (byte_stored()) [[unlikely]] fill_from_bytes();
}
inline const Value* QForm::begin() const {
    if (!items) return nullptr;
    materialise();
    return items->data() + offset;
}
inline const Value* QForm::end() const {
    if (!items) return nullptr;
    materialise();
    return items->data() + offset + length;
}

// Storage for containers. Both hand their elements to a per-thread work list
// when they die inside another container's destruction, which keeps
// destruction of deeply nested values iterative.
std::shared_ptr<ValueVector> make_items(ValueVector v = {});
MapPtr make_empty_map();
MapPtr make_map(ValueMap m);

int type_code(const Value& v);
bool is_truthy(const Value& v);
bool values_equal(const Value& a, const Value& b);
bool qforms_equal(const QForm& a, const QForm& b);
bool maps_equal(const MapPtr& a, const MapPtr& b);
// "cannot compare incompatible types A and B" for kinds without an order.
bool value_less(const Value& a, const Value& b);

std::string format_number(double x);
std::string quote_string(std::string_view bytes);
std::string repr_value(const Value& v);
std::string tostr_value(const Value& v);
std::string repr_qform(const QForm& q);
std::string repr_map(const MapPtr& m);

// Typed accessors: "expected " + ctx + ", got type " + code.
int64_t expect_int(const Value& v, std::string_view ctx);
double expect_number(const Value& v, std::string_view ctx);
const std::string& expect_string(const Value& v, std::string_view ctx);
const QForm& expect_qform(const Value& v, std::string_view ctx);
QForm take_qform(Value& v, std::string_view ctx);
const Symbol& expect_symbol(const Value& v, std::string_view ctx);
const MapPtr& expect_map(const Value& v, std::string_view ctx);
MapPtr take_map(Value& v, std::string_view ctx);
const HandlePtr& expect_handle(const Value& v, std::string_view ctx);

// Binds a Q-form without environment to env (a code block taken out of a
// closure stays bound to it).
void attach_env_if_missing(Value& v, const std::shared_ptr<Env>& env);

}  // namespace vesk
