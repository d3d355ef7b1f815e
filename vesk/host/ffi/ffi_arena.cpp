// libffi descriptors for FFI types.
#include "vesk/host/ffi/ffi_arena.h"

namespace vesk {

// 'p' and 's' share the pointer record, since a string crosses as a char pointer; every other
// code, 'S' included, yields void, so type_of routes 'S' away first.
ffi_type* ffi_scalar_type(char kind) {
    switch (kind) {
    case 'b': return &ffi_type_uint8;
    case 'i': return &ffi_type_sint32;
    case 'u': return &ffi_type_uint32;
    case 'l': return &ffi_type_sint64;
    case 'f': return &ffi_type_float;
    case 'd': return &ffi_type_double;
    case 'p': case 's': return &ffi_type_pointer;
    default: return &ffi_type_void;
    }
}

ffi_type* FfiTypeArena::type_of(const FfiType& t) {
    return t.kind == 'S' ? struct_type(t) : ffi_scalar_type(t.kind);
}

ffi_type* FfiTypeArena::struct_type(const FfiType& t) {
    // Deque growth keeps references valid, so elems and rec stay put while nested members recurse
    // and append more; the trailing null ends libffi's element list.
    auto& elems = elements_.emplace_back();
    elems.reserve(t.fields.size() + 1);
    for (const auto& f : t.fields) elems.push_back(type_of(f));
    elems.push_back(nullptr);
    ffi_type& rec = types_.emplace_back();
    rec.size = 0;
    rec.alignment = 0;
    rec.type = FFI_TYPE_STRUCT;
    rec.elements = elems.data();
    return &rec;
}

}  // namespace vesk
