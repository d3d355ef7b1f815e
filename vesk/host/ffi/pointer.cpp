// Values as C addresses.
#include "vesk/host/ffi/pointer.h"

#include <cstdint>
#include <string>

#include "vesk/host/ffi/buffer_handle.h"
#include "vesk/host/ffi/callback_handle.h"
#include "vesk/host/ffi/lib_handle.h"

namespace vesk {

// Tries the four FFI handle classes in turn, and the first class that matches writes its address
// into out.
bool ffi_handle_address(const IOHandle& h, void*& out) {
    auto& mh = const_cast<IOHandle&>(h);
    if (auto* b = dynamic_cast<BufferHandle*>(&mh)) {
        out = b->data();
    } else if (auto* s = dynamic_cast<SymHandle*>(&mh)) {
        out = s->address;
    } else if (auto* l = dynamic_cast<LibHandle*>(&mh)) {
        out = l->handle;
    } else if (auto* c = dynamic_cast<CallbackHandle*>(&mh)) {
        out = c->code;
    } else {
        // For any other handle class, such as a file or a socket, out is left untouched.
        return false;
    }
    return true;
}

void refuse_closed_ffi_handle(const IOHandle& h, std::string_view ctx) {
    std::string what;
    if (auto* s = dynamic_cast<const SymHandle*>(&h)) {
        // Only a closed state sets what. An open handle, a buffer or any other class leaves it
        // empty, so nothing is thrown.
        if (s->library_closed()) what = "symbol '" + s->name + "' of closed library";
    } else if (auto* l = dynamic_cast<const LibHandle*>(&h)) {
        if (l->closed) what = "closed library handle";
    } else if (auto* c = dynamic_cast<const CallbackHandle*>(&h)) {
        if (c->closed) what = "closed callback handle";
    }
    if (!what.empty()) throw VeskError(std::string(ctx) + " on " + what);
}

void* value_to_pointer(const Value& v, std::string_view ctx) {
    switch (v.kind()) {
    case Value::None:
        return nullptr;
    case Value::Int:
        // Goes through uintptr_t, so a negative integer keeps its bit pattern instead of failing.
        return reinterpret_cast<void*>(static_cast<uintptr_t>(get<int64_t>(v)));
    case Value::String:
        // Points into v's own string storage, so C may use it only while v lives unchanged.
        return const_cast<char*>(get<std::string>(v).c_str());
    case Value::Handle: {
        const auto& h = get<HandlePtr>(v);
        void* out = nullptr;
        // The class test runs before the closed test, so a null handle or a non-FFI handle reaches
        // the error at the end instead of a closed-handle message.
        if (h && ffi_handle_address(*h, out)) {
            refuse_closed_ffi_handle(*h, ctx);
            return out;
        }
        break;
    }
    default:
        break;
    }
    throw VeskError(std::string(ctx) + ": expected pointer, buffer, string, integer, or None");
}

}  // namespace vesk
