// The one value type of the language and the operations every other file
// needs on it: truth, equality, ordering, type codes, the two text forms and
// the typed accessors through which built-in words check their arguments.
//
// Containers are shared and copied on write: copying a Value copies at most a
// string's bytes or a couple of reference-counted pointers. Nested containers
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
// (a Value costs over fifty). The element vector stays empty until something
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

using ValueMap = std::map<std::string, Value, std::less<>>;
using MapPtr = std::shared_ptr<ValueMap>;
using HandlePtr = std::shared_ptr<IOHandle>;

// A value: a one-byte kind tag and a union of the alternatives.
//
// The union is written by hand because the run loop pushes, pops and moves
// values all the time, mostly integers, doubles and Q-forms. The trivial
// kinds (Int, Double, None) copy, move, swap and die as a tag and eight raw
// bytes, without any call; only the kinds that own something take the
// switches below. A moved-from value keeps its kind and holds what its
// alternative's own move leaves behind.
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
    Value(const std::string& s) : str_(s), tag_(String) {}
    Value(std::string&& s) noexcept : str_(std::move(s)), tag_(String) {}
    Value(const char* s) : str_(s), tag_(String) {}
    Value(const QForm& q) noexcept : qform_(q), tag_(Qform) {}
    Value(QForm&& q) noexcept : qform_(std::move(q)), tag_(Qform) {}
    Value(const Symbol& s) : sym_(s), tag_(Sym) {}
    Value(Symbol&& s) noexcept : sym_(std::move(s)), tag_(Sym) {}
    Value(const MapPtr& m) noexcept : map_(m), tag_(Map) {}
    Value(MapPtr&& m) noexcept : map_(std::move(m)), tag_(Map) {}
    Value(const HandlePtr& h) noexcept : handle_(h), tag_(Handle) {}
    Value(HandlePtr&& h) noexcept : handle_(std::move(h)), tag_(Handle) {}

    [[gnu::always_inline]] Value(const Value& o) : tag_(o.tag_) {
        if (trivial(tag_)) copy_raw(o);
        else copy_construct(o);
    }
    [[gnu::always_inline]] Value(Value&& o) noexcept : tag_(o.tag_) {
        if (trivial(tag_)) copy_raw(o);
        else move_construct(std::move(o));
    }
    ~Value() {
        if (!trivial(tag_)) destroy();
    }

    Value& operator=(const Value& o) {
        if (trivial(tag_) && trivial(o.tag_)) {
            tag_ = o.tag_;
            copy_raw(o);
        } else {
            copy_assign(o);
        }
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        if (trivial(tag_)) {
            tag_ = o.tag_;
            if (trivial(tag_)) copy_raw(o);
            else move_construct(std::move(o));
        } else {
            move_assign(std::move(o));
        }
        return *this;
    }

    void swap(Value& o) noexcept {
        if (trivial(tag_) && trivial(o.tag_)) {
            std::swap(tag_, o.tag_);
            const uint64_t bits = raw();
            copy_raw(o);
            o.set_raw(bits);
        } else {
            swap_slow(o);
        }
    }
    friend void swap(Value& a, Value& b) noexcept { a.swap(b); }

    Kind kind() const { return static_cast<Kind>(tag_); }
    size_t index() const { return tag_; }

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
    template <class T> friend T* get_if(Value* v) noexcept;
    template <class T> friend const T* get_if(const Value* v) noexcept;
    template <class T> friend T& get(Value& v);
    template <class T> friend const T& get(const Value& v);
    template <class T> friend T&& get(Value&& v);

    static constexpr bool trivial(uint8_t tag) {
        return (1u << tag) & ((1u << Int) | (1u << Double) | (1u << None));
    }
    // The eight bytes of Int and Double; a None holds zero there.
    uint64_t raw() const noexcept {
        uint64_t bits;
        std::memcpy(&bits, &int_, sizeof bits);
        return bits;
    }
    void set_raw(uint64_t bits) noexcept { std::memcpy(&int_, &bits, sizeof bits); }
    void copy_raw(const Value& o) noexcept { set_raw(o.raw()); }

    // Slow paths for the kinds that own something.
    void copy_construct(const Value& o);
    void move_construct(Value&& o) noexcept;
    void destroy() noexcept;
    void copy_assign(const Value& o);
    void move_assign(Value&& o) noexcept;
    void swap_slow(Value& o) noexcept;

    template <class T>
    T& slot() noexcept {
        if constexpr (std::is_same_v<T, int64_t>) return int_;
        else if constexpr (std::is_same_v<T, double>) return dbl_;
        else if constexpr (std::is_same_v<T, std::string>) return str_;
        else if constexpr (std::is_same_v<T, QForm>) return qform_;
        else if constexpr (std::is_same_v<T, Symbol>) return sym_;
        else if constexpr (std::is_same_v<T, MapPtr>) return map_;
        else if constexpr (std::is_same_v<T, HandlePtr>) return handle_;
        else return nil_;
    }

    union {
        int64_t int_;
        double dbl_;
        std::string str_;
        QForm qform_;
        Symbol sym_;
        MapPtr map_;
        HandlePtr handle_;
        Nil nil_;
    };
    uint8_t tag_;
};

static_assert(std::is_nothrow_move_constructible_v<Value> && std::is_nothrow_move_assignable_v<Value>,
              "stack growth must move values, not copy them");

// Reading a value as the wrong kind is a fault of the caller, who checks
// kind() first.
[[noreturn]] void wrong_kind(Value::Kind held, Value::Kind wanted);

template <class T>
T* get_if(Value* v) noexcept {
    return v->kind() == Value::kind_of<T>() ? &v->slot<T>() : nullptr;
}
template <class T>
const T* get_if(const Value* v) noexcept {
    return get_if<T>(const_cast<Value*>(v));
}
template <class T>
T& get(Value& v) {
    if (v.kind() != Value::kind_of<T>()) [[unlikely]] wrong_kind(v.kind(), Value::kind_of<T>());
    return v.slot<T>();
}
template <class T>
const T& get(const Value& v) {
    return get<T>(const_cast<Value&>(v));
}
template <class T>
T&& get(Value&& v) {
    return std::move(get<T>(v));
}

// Slow paths: the kinds that own something.

[[gnu::noinline]] inline void Value::copy_construct(const Value& o) {
    switch (o.kind()) {
        case String: ::new (static_cast<void*>(&str_)) std::string(o.str_); return;
        case Qform: ::new (static_cast<void*>(&qform_)) QForm(o.qform_); return;
        case Sym: ::new (static_cast<void*>(&sym_)) Symbol(o.sym_); return;
        case Map: ::new (static_cast<void*>(&map_)) MapPtr(o.map_); return;
        case Handle: ::new (static_cast<void*>(&handle_)) HandlePtr(o.handle_); return;
        default: copy_raw(o); return;
    }
}

inline void Value::move_construct(Value&& o) noexcept {
    switch (o.kind()) {
        case String: ::new (static_cast<void*>(&str_)) std::string(std::move(o.str_)); return;
        case Qform: ::new (static_cast<void*>(&qform_)) QForm(std::move(o.qform_)); return;
        case Sym: ::new (static_cast<void*>(&sym_)) Symbol(std::move(o.sym_)); return;
        case Map: ::new (static_cast<void*>(&map_)) MapPtr(std::move(o.map_)); return;
        case Handle: ::new (static_cast<void*>(&handle_)) HandlePtr(std::move(o.handle_)); return;
        default: copy_raw(o); return;
    }
}

inline void Value::destroy() noexcept {
    switch (kind()) {
        case String: str_.~basic_string(); return;
        case Qform: qform_.~QForm(); return;
        case Sym: sym_.~Symbol(); return;
        case Map: map_.~MapPtr(); return;
        case Handle: handle_.~HandlePtr(); return;
        default: return;
    }
}

// Same kind: the alternative's own assignment. Otherwise the old content
// dies only once the new one is safe, since o may live inside it (an element
// of the Q-form or map this value holds).
inline void Value::copy_assign(const Value& o) {
    if (tag_ == o.tag_) {
        switch (kind()) {
            case String: str_ = o.str_; return;
            case Qform: qform_ = o.qform_; return;
            case Sym: sym_ = o.sym_; return;
            case Map: map_ = o.map_; return;
            case Handle: handle_ = o.handle_; return;
            default: copy_raw(o); return;
        }
    }
    if (trivial(tag_)) {
        copy_construct(o);
        tag_ = o.tag_;  // only once the copy stands: it may throw
        return;
    }
    *this = Value(o);
}

inline void Value::move_assign(Value&& o) noexcept {
    if (tag_ == o.tag_) {
        switch (kind()) {
            case String: str_ = std::move(o.str_); return;
            case Qform: qform_ = std::move(o.qform_); return;
            case Sym: sym_ = std::move(o.sym_); return;
            case Map: map_ = std::move(o.map_); return;
            case Handle: handle_ = std::move(o.handle_); return;
            default: copy_raw(o); return;
        }
    }
    if (trivial(o.tag_)) {
        const uint64_t bits = o.raw();
        const uint8_t tag = o.tag_;
        destroy();
        tag_ = tag;
        set_raw(bits);
        return;
    }
    Value keep(std::move(o));
    destroy();
    tag_ = keep.tag_;
    move_construct(std::move(keep));
}

inline void Value::swap_slow(Value& o) noexcept {
    if (tag_ == o.tag_) {
        switch (kind()) {
            case String: str_.swap(o.str_); return;
            case Qform: std::swap(qform_, o.qform_); return;
            case Sym: std::swap(sym_, o.sym_); return;
            case Map: map_.swap(o.map_); return;
            case Handle: handle_.swap(o.handle_); return;
            default: return;  // trivial kinds never get here
        }
    }
    if (trivial(tag_) || trivial(o.tag_)) {
        // The owning side moves over to the trivial one, then takes its bytes.
        Value& t = trivial(tag_) ? *this : o;
        Value& n = trivial(tag_) ? o : *this;
        const uint64_t bits = t.raw();
        const uint8_t tag = t.tag_;
        t.tag_ = n.tag_;
        t.move_construct(std::move(n));
        n.destroy();
        n.tag_ = tag;
        n.set_raw(bits);
        return;
    }
    Value t(std::move(o));
    o.destroy();
    o.tag_ = tag_;
    o.move_construct(std::move(*this));
    destroy();
    tag_ = t.tag_;
    move_construct(std::move(t));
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
