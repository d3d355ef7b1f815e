// Operations that build and take apart Q-forms and maps. Each changes shared
// storage in place only when the value being changed is its sole holder (and,
// for Q-forms, the view starts at offset 0); otherwise it works on a copy, so
// to a program containers are values.
#pragma once

#include <utility>

#include "vesk/core/value.h"

namespace vesk {

// The rest and the last element; "qpop on empty Q-form".
std::pair<QForm, Value> qform_pop(const QForm& q);
// The rest and the first element; an empty Q-form gives ([], None).
std::pair<QForm, Value> qform_uncons(const QForm& q);
QForm qform_push(QForm q, Value v);
QForm qform_push_copy(const QForm& q, Value v);
QForm qform_cons(const QForm& q, Value v);
// "qset index out of range"
QForm qform_set(QForm q, uint64_t i, Value v);
QForm qform_set_copy(const QForm& q, uint64_t i, Value v);
QForm qform_concat(QForm a, const QForm& b);
QForm qform_concat_copy(const QForm& a, const QForm& b);

bool map_has(const MapPtr& m, std::string_view key);
Value map_get(const MapPtr& m, std::string_view key);
MapPtr map_set(MapPtr m, std::string key, Value v);
MapPtr map_set_copy(const MapPtr& m, std::string key, Value v);
MapPtr map_delete(MapPtr m, std::string_view key);
MapPtr map_delete_copy(const MapPtr& m, std::string_view key);
QForm map_keys_qform(const MapPtr& m);

}  // namespace vesk
