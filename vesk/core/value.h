// The one value type of the language and the operations every other file
// needs on it: truth, equality, ordering, type codes, the two text forms and
// the typed accessors through which built-in words check their arguments.
//
// Containers are shared and copied on write: copying a Value copies at most a
// string's bytes or a couple of reference-counted pointers. Nested containers
// are walked with explicit work lists, never native recursion, so values
// nested a million deep print, compare and die without exhausting the stack.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "error.h"

namespace vesk {

struct Value;
struct Env;
class IOHandle;

// A word name. The hash is computed once, when the symbol is made, because
// the run loop looks names up far more often than it makes them. The id is
// shared by copies and by nothing else, so one compare tells that two
// symbols hold the same name (the converse need not hold).
struct Symbol {
    Symbol() = default;
    explicit Symbol(std::string n) : name(std::move(n)), hash(hash_of(name)) {}
    static size_t hash_of(std::string_view s) { return std::hash<std::string_view>{}(s); }
    bool operator==(const Symbol& o) const { return name == o.name; }

    std::string name;
    size_t hash = hash_of({});
    uint64_t id = fresh_id();

private:
    static uint64_t fresh_id();
};

// None.
struct Nil {
    bool operator==(const Nil&) const { return true; }
};

using ValueVector = std::vector<Value>;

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
};

using ValueMap = std::map<std::string, Value, std::less<>>;
using MapPtr = std::shared_ptr<ValueMap>;
using HandlePtr = std::shared_ptr<IOHandle>;

using ValueVariant = std::variant<int64_t, double, std::string, QForm, Symbol, MapPtr, HandlePtr, Nil>;

struct Value : ValueVariant {
    using ValueVariant::ValueVariant;
    using ValueVariant::operator=;
    Value() : ValueVariant(Nil{}) {}

    // Alternative indexes, also the order of the language's type codes.
    enum Kind : size_t { Int, Double, String, Qform, Sym, Map, Handle, None };
    Kind kind() const { return static_cast<Kind>(index()); }
};

inline const Value* QForm::begin() const { return items ? items->data() + offset : nullptr; }
inline const Value* QForm::end() const { return items ? items->data() + offset + length : nullptr; }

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
