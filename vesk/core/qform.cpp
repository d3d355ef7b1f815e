// Building and taking apart Q-forms and maps, in place when the value being
// changed holds its storage alone and on a copy otherwise.
#include "vesk/core/qform.h"

namespace vesk {

namespace {

// In-place changes need all three conditions: storage exists, the view starts at index 0 so the
// vector's prefix is exactly the view, and no other holder shares the vector. If any one fails,
// the caller falls back to its copying twin.
bool owns_alone(const QForm& q) { return q.items && q.offset == 0 && q.items.use_count() == 1; }

// Element i of a view known to hold it, without turning byte storage into values.
Value element(const QForm& q, size_t i) {
    // A byte-stored view yields the byte widened to an int64 Value without converting the storage.
    // This is why pop and uncons on bytes leave the rest still stored as bytes.
    if (const uint8_t* b = q.byte_data()) return Value(int64_t{b[i]});
    return (*q.items)[q.offset + i];
}

// Two byte views joined stay bytes; false when either holds other values.
bool join_bytes(const QForm& a, const QForm& b, QForm& out) {
    const uint8_t* ba = a.byte_data();
    const uint8_t* bb = b.byte_data();
    // Joining as bytes happens only when both sides are bytes. Mixing bytes with values returns
    // false, and the caller copies value by value, which produces value storage.
    if (!ba || !bb) return false;
    std::vector<uint8_t> joined;
    joined.reserve(a.length + b.length);
    joined.insert(joined.end(), ba, ba + a.length);
    joined.insert(joined.end(), bb, bb + b.length);
    out = QForm::from_bytes(std::move(joined));
    return true;
}

// Drops the elements past the view so that in-place changes never bring
// popped elements back.
void shrink_to_view(QForm& q) {
    // This is only valid after owns_alone and materialise, so the first length entries are exactly
    // the view. For example, after popping a 3-element vector the length is 2, and the stale third
    // entry is erased before a push appends.
    ValueVector& v = *q.items;
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(q.length), v.end());
}

// The env is dropped here. An empty view becomes the all-default QForm, so an empty result keeps
// no storage alive.
QForm bare_view(const QForm& q) {
    if (q.length == 0) return QForm{};
    return QForm{q.items, q.offset, q.length, nullptr};
}

}  // namespace

std::pair<QForm, Value> qform_pop(const QForm& q) {
    if (q.length == 0 || !q.items) throw VeskError("qpop on empty Q-form");
    Value last = element(q, q.length - 1);
    // The element is handed the Q-form's env before the view shrinks past it.
    attach_env_if_missing(last, q.env);
    // The rest shares the same vector with length one less. It keeps the env only while non-empty,
    // so a one-element pop leaves an env-less empty rest.
    QForm rest{q.items, q.offset, q.length - 1, q.length > 1 ? q.env : nullptr};
    rest.compact();
    return {std::move(rest), std::move(last)};
}

std::pair<QForm, Value> qform_uncons(const QForm& q) {
    // Unlike qform_pop, empty or storage-less input does not throw.
    if (q.length == 0 || !q.items) return {};  // (all-null Q-form, None)
    Value first = element(q, 0);
    attach_env_if_missing(first, q.env);
    // The offset advances by one, so this rest no longer starts at 0, and a later in-place push or
    // set on it takes the copy path.
    QForm rest{q.items, q.offset + 1, q.length - 1, q.length > 1 ? q.env : nullptr};
    rest.compact();
    return {std::move(rest), std::move(first)};
}

QForm qform_push(QForm q, Value v) {
    // The push below stores a Value into the vector, so byte storage must first become values. For
    // example, pushing 300 onto bytes gives value storage.
    if (!owns_alone(q)) return qform_push_copy(q, std::move(v));
    q.materialise();
    shrink_to_view(q);
    q.items->push_back(std::move(v));
    return QForm{std::move(q.items), 0, q.length + 1, nullptr};
}

QForm qform_push_copy(const QForm& q, Value v) {
    ValueVector nv;
    nv.reserve(q.length + 1);
    nv.insert(nv.end(), q.begin(), q.end());
    nv.push_back(std::move(v));
    return QForm::from_vector(std::move(nv));
}

// This always builds a new vector: v first, then the view's elements. The env is dropped.
QForm qform_cons(const QForm& q, Value v) {
    ValueVector nv;
    nv.reserve(q.length + 1);
    nv.push_back(std::move(v));
    nv.insert(nv.end(), q.begin(), q.end());
    return QForm::from_vector(std::move(nv));
}

QForm qform_set(QForm q, uint64_t i, Value v) {
    // Bounds are checked before choosing a path. qform_set_copy repeats the check because it is
    // also called directly.
    if (!q.items || i >= q.length) throw VeskError("qset index out of range");
    if (!owns_alone(q)) return qform_set_copy(q, i, std::move(v));
    q.materialise();
    shrink_to_view(q);
    (*q.items)[i] = std::move(v);
    return QForm{std::move(q.items), 0, q.length, nullptr};
}

QForm qform_set_copy(const QForm& q, uint64_t i, Value v) {
    if (!q.items || i >= q.length) throw VeskError("qset index out of range");
    ValueVector nv(q.begin(), q.end());
    nv[i] = std::move(v);
    return QForm::from_vector(std::move(nv));
}

QForm qform_concat(QForm a, const QForm& b) {
    if (a.length == 0) return bare_view(b);
    if (b.length == 0) return bare_view(a);
    // A shared a, a and b on one vector (shrinking a would move b's elements mid-insert), or a
    // byte-stored b all take the copy path. There, two byte views join as bytes.
    if (!owns_alone(a) || a.items == b.items || b.byte_data()) return qform_concat_copy(a, b);
    a.materialise();
    // b might live among the elements that shrinking drops: hold its vector.
    std::shared_ptr<ValueVector> keep = b.items;
    // b's start and length are captured before shrink_to_view. keep holds b's vector, which
    // differs from a's per the check above, so b_begin stays valid while a's vector reallocates.
    const Value* b_begin = b.begin();
    size_t b_len = b.length;
    shrink_to_view(a);
    a.items->reserve(a.length + b_len);
    a.items->insert(a.items->end(), b_begin, b_begin + b_len);
    return QForm{std::move(a.items), 0, a.length + b_len, nullptr};
}

QForm qform_concat_copy(const QForm& a, const QForm& b) {
    if (a.length == 0) return bare_view(b);
    if (b.length == 0) return bare_view(a);
    if (QForm joined; join_bytes(a, b, joined)) return joined;
    ValueVector nv;
    nv.reserve(a.length + b.length);
    nv.insert(nv.end(), a.begin(), a.end());
    nv.insert(nv.end(), b.begin(), b.end());
    return QForm::from_vector(std::move(nv));
}

// A null map acts as an empty map. map_get returns a default Value for a null map or a missing
// key.
bool map_has(const MapPtr& m, std::string_view key) { return m && m->find(key) != m->end(); }

Value map_get(const MapPtr& m, std::string_view key) {
    if (!m) return Value{};
    auto it = m->find(key);
    return it == m->end() ? Value{} : it->second;
}

MapPtr map_set(MapPtr m, std::string key, Value v) {
    // A null map or a shared map goes to map_set_copy, which starts from an empty map when m is
    // null.
    if (!m || m.use_count() != 1) return map_set_copy(m, std::move(key), std::move(v));
    m->insert_or_assign(std::move(key), std::move(v));
    return m;
}

MapPtr map_set_copy(const MapPtr& m, std::string key, Value v) {
    MapPtr copy = m ? make_map(*m) : make_empty_map();
    copy->insert_or_assign(std::move(key), std::move(v));
    return copy;
}

MapPtr map_delete(MapPtr m, std::string_view key) {
    if (!m) return m;
    auto it = m->find(key);
    if (it == m->end()) return m;
    // A missing key returns m unchanged before the use-count test, so deleting nothing never
    // copies.
    if (m.use_count() != 1) return map_delete_copy(m, key);
    m->erase(it);
    return m;
}

MapPtr map_delete_copy(const MapPtr& m, std::string_view key) {
    if (!map_has(m, key)) return m;
    ValueMap nm;
    for (const auto& [k, v] : *m)
        if (k != key) nm.emplace_hint(nm.end(), k, v);
    return make_map(std::move(nm));
}

QForm map_keys_qform(const MapPtr& m) {
    // A null or empty map gives the default empty QForm. Otherwise each key becomes a Value in the
    // map's iteration order.
    if (!m || m->empty()) return QForm{};
    ValueVector keys;
    keys.reserve(m->size());
    for (const auto& kv : *m) keys.emplace_back(kv.first);
    return QForm::from_vector(std::move(keys));
}

}  // namespace vesk
