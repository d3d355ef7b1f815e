// C-callable closures that run Vesk code. An error raised inside one cannot
// unwind through C frames, so it is parked in the VM and rethrown by the
// `dlcall` that was running. A callback is sound only when called
// synchronously on its VM's thread; a call from any other thread, or after
// the callback was closed, runs nothing and returns zero.
#pragma once

#include <memory>
#include <optional>

#include <ffi.h>

#include "vesk/core/error.h"
#include "vesk/host/ffi/ffi_type.h"
#include "vesk/host/handles/io_handle.h"
#include "vesk/core/value.h"

namespace vesk {

class VM;
class LibffiCbImpl;

class CallbackHandle : public IOHandle {
public:
    CallbackHandle(void* c, std::shared_ptr<LibffiCbImpl> i) : code(c), impl(std::move(i)) {}
    ~CallbackHandle() override { CallbackHandle::close(); }
    CallbackHandle(const CallbackHandle&) = delete;
    CallbackHandle& operator=(const CallbackHandle&) = delete;

    bool is_closed() override { return closed; }
    void close() override;

    void* code = nullptr;
    std::shared_ptr<LibffiCbImpl> impl;  // the only owner outside a running call
    bool closed = false;
};

// Fails with the dlcb messages for variadic signatures and structures.
std::shared_ptr<CallbackHandle> make_callback_handle(VM& vm, const Value& callable, FfiSignature sig);

// The closure function given to libffi; user_data is the callback's state.
// Catches every failure, so that nothing unwinds into C frames.
void ffi_callback_entry(ffi_cif* cif, void* ret, void** args, void* user_data);

// The error a callback parked when it was called from a foreign thread,
// taken out; empty when there is none.
std::optional<VeskError> take_foreign_callback_error(const VM& vm);

}  // namespace vesk
