// One foreign call: Vesk values converted to C arguments by a signature,
// the call through libffi, and the C result converted back. A prepared call
// interface holds everything that depends only on the signature, so a
// signature text seen before is neither parsed nor prepared again.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <ffi.h>

#include "vesk/host/ffi/ffi_arena.h"
#include "vesk/host/ffi/ffi_type.h"
#include "vesk/core/value.h"

namespace vesk {

class PreparedCall {
public:
    // "ffi_prep_cif failed" when libffi refuses the signature.
    explicit PreparedCall(FfiSignature s);
    PreparedCall(const PreparedCall&) = delete;
    PreparedCall& operator=(const PreparedCall&) = delete;

    FfiSignature sig;
    FfiTypeArena arena;
    std::vector<ffi_type*> arg_types;
    ffi_type* ret_type = nullptr;
    ffi_cif cif{};
};

// The prepared call interface of a signature text, parsed on first use and
// then kept in a per-thread cache; signature errors are thrown, never cached.
std::shared_ptr<const PreparedCall> prepared_call(const std::string& sig_text);

// Performs one call; empty for a void result. "dlcall on null function
// address" for a null fn.
std::optional<Value> ffi_invoke(void* fn, const PreparedCall& call, const std::vector<Value>& args);

}  // namespace vesk
