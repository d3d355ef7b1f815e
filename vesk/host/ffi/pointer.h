// The one rule that turns a Vesk value into a C address.
#pragma once

#include <string_view>

#include "vesk/core/value.h"

namespace vesk {

// None is NULL, an integer is itself, a string its own bytes (valid while the
// value lives), a buffer its storage, a symbol its address, a library its
// loader handle and a callback its code address. A closed handle is refused
// (refuse_closed_ffi_handle), so that no dangling or null address reaches C.
// Anything else fails with ctx + ": expected pointer, buffer, string,
// integer, or None".
void* value_to_pointer(const Value& v, std::string_view ctx);

// The address behind an FFI handle object (buffer, symbol, library,
// callback); false when the object is of another class. A closed handle
// gives what it holds: null for a library or callback, the old address for
// a symbol of a closed library.
bool ffi_handle_address(const IOHandle& h, void*& out);

// Fails with ctx + " on closed library handle", " on closed callback
// handle" or " on symbol '<name>' of closed library" when the handle's
// address must no longer be given to C; buffers are never closed.
void refuse_closed_ffi_handle(const IOHandle& h, std::string_view ctx);

}  // namespace vesk
