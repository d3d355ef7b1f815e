// The one rule that turns a Vesk value into a C address.
#pragma once

#include <string_view>

#include "vesk/core/value.h"

namespace vesk {

// None is NULL, an integer is itself, a string its own bytes (valid while the
// value lives), a buffer its storage, a symbol its address, a library its
// loader handle and a callback its code address. Anything else fails with
// ctx + ": expected pointer, buffer, string, integer, or None".
void* value_to_pointer(const Value& v, std::string_view ctx);

// The address behind an FFI handle object (buffer, symbol, library,
// callback); false when the object is of another class.
bool ffi_handle_address(const IOHandle& h, void*& out);

}  // namespace vesk
