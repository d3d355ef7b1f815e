// The foreign-function words: libraries and symbols (dlopen dlsym), calls
// (dlcall), callbacks (dlcb), and buffers and raw memory (cbuf cread cwrite
// cstr caddr cpeek cpoke).
#include <cstring>
#include <string>
#include <vector>

#include "vesk/host/ffi/buffer_handle.h"
#include "vesk/host/ffi/callback_handle.h"
#include "vesk/host/ffi/ffi_call.h"
#include "vesk/host/ffi/lib_handle.h"
#include "vesk/host/ffi/pointer.h"
#include "vesk/host/ffi/raw_memory.h"
#include "vesk/host/handles/bytes.h"
#include "vesk/core/size_limit.h"
#include "vesk/core/vm.h"
#include "vesk/host/host.h"
#include "vesk/core/word_name.h"
#include "vesk/host/host_words.h"

namespace vesk {

namespace {

// Non-handle values, handles of another class and a null HandlePtr all give nullptr, since
// dynamic_cast of a null pointer yields null.
template <class T>
T* handle_as(const Value& v) {
    if (v.kind() != Value::Handle) return nullptr;
    return dynamic_cast<T*>(get<HandlePtr>(v).get());
}

// The integer's bits become the pointer by way of uintptr_t; no check is made that the address is
// mapped.
uint8_t* raw_address(int64_t addr) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(addr)); }

// A buffer or a raw integer address; the Value keeps the buffer alive while
// the word works.
struct Target {
    // Only the buffer case sets holder; for a raw address, buf stays null and addr is the only
    // pointer set.
    Value holder;
    BufferHandle* buf = nullptr;
    uint8_t* addr = nullptr;
};

// A buffer handle is tried first, then an integer address; zero is refused as null, but any other
// address is accepted unchecked.
Target resolve_target(Value v, std::string_view word) {
    Target t;
    if (auto* b = handle_as<BufferHandle>(v)) {
        t.buf = b;
        t.holder = std::move(v);
        return t;
    }
    if (v.kind() == Value::Int) {
        const int64_t a = get<int64_t>(v);
        if (a == 0) throw VeskError(std::string(word) + " on null pointer");
        t.addr = raw_address(a);
        return t;
    }
    throw VeskError(std::string(word) + " expects buffer handle or integer address");
}

}  // namespace

void w_dlopen(VM& vm) {
    Value v = vm.pop();
    std::string path;
    if (v.kind() == Value::String) {
        path = get<std::string>(v);
    } else if (v.kind() != Value::None) {
        throw VeskError("dlopen expects library path string or None");
    }
    // None leaves the path empty and hands that empty string to open_library.
    vm.push(HandlePtr(open_library(path)));
}

void w_dlsym(VM& vm) {
    // The symbol name is on top of the stack and the library handle below it; a handle of another
    // kind is refused before lookup.
    const std::string name = word_name_arg(vm.pop(), "dlsym");
    Value v = vm.pop();
    const HandlePtr& h = expect_handle(v, "dlsym");
    auto lib = std::dynamic_pointer_cast<LibHandle>(h);
    if (!lib) throw VeskError("dlsym expects a library handle");
    vm.push(HandlePtr(lookup_symbol(lib, name)));
}

void w_dlcall(VM& vm) {
    Value sig_value = vm.pop();
    const std::string& sig_text = expect_string(sig_value, "dlcall");
    // The symbol's value is popped before the arguments, so the signature is on top and the
    // function sits just below it.
    Value fn_value = vm.pop();  // keeps a symbol handle alive for the call
    void* fn = nullptr;
    if (fn_value.kind() == Value::Handle && get<HandlePtr>(fn_value)) {
        auto* sym = handle_as<SymHandle>(fn_value);
        if (!sym) throw VeskError("dlcall expects symbol handle or address");
        // Its library's code is unmapped once the library was closed.
        refuse_closed_ffi_handle(*sym, "dlcall");
        fn = sym->address;
    } else if (fn_value.kind() == Value::Int) {
        fn = raw_address(get<int64_t>(fn_value));
    } else {
        throw VeskError("dlcall expects symbol handle or integer function address");
    }
    // The signature text fixes how many arguments to pop, so the stack must hold at least that
    // many below the function.
    const auto call = prepared_call(sig_text);
    const size_t n = call->sig.args.size();
    std::vector<Value> args(n);
    // The arguments are filled from the back so they keep push order; with two arguments, a stack
    // "a b fn sig" gives args = {a, b}.
    for (size_t i = n; i-- > 0;) args[i] = vm.pop();
    std::optional<Value> result = ffi_invoke(fn, *call, args);
    // A host error raised during the call is preferred, and only when there is none is a
    // foreign-callback error checked. Either one is thrown before any result is pushed.
    std::optional<VeskError> err = host(vm).take_pending_error();
    if (!err) err = take_foreign_callback_error(vm);
    if (err) throw std::move(*err);
    // A call with no return value leaves the stack without a result.
    if (result) vm.push(std::move(*result));
}

void w_dlcb(VM& vm) {
    Value sig_value = vm.pop();
    const std::string& sig_text = expect_string(sig_value, "dlcb");
    Value callable = vm.pop();
    const auto k = callable.kind();
    if (k != Value::String && k != Value::Qform && k != Value::Sym)
        throw VeskError("dlcb expects Q-form, symbol, or code string callback");
    // Parsing the signature here means a malformed one fails at creation rather than when foreign
    // code calls back.
    vm.push(HandlePtr(make_callback_handle(vm, callable, parse_ffi_signature(sig_text))));
}

void w_cbuf(VM& vm) {
    Value v = vm.pop();
    std::shared_ptr<BufferHandle> buf;
    switch (v.kind()) {
    case Value::Int: {
        const int64_t n = get<int64_t>(v);
        if (n < 0) throw VeskError("cbuf negative size");
        // The requested size goes through sized_allocation with an element size of 1, which
        // reports "cbuf size too large" for a size it cannot allocate.
        buf = sized_allocation(static_cast<uint64_t>(n), 1, "cbuf size too large",
                               [&] { return std::make_shared<BufferHandle>(static_cast<size_t>(n)); });
        break;
    }
    case Value::String: {
        const std::string& s = get<std::string>(v);
        // A string becomes a buffer of its bytes, with embedded NULs kept.
        buf = std::make_shared<BufferHandle>(std::vector<uint8_t>(s.begin(), s.end()));
        break;
    }
    case Value::Qform:
        buf = std::make_shared<BufferHandle>(bytes_from_qform(get<QForm>(v), "cbuf"));
        break;
    default:
        throw VeskError("cbuf expects byte size integer, string, or byte Q-form");
    }
    vm.push(HandlePtr(std::move(buf)));
}

void w_cread(VM& vm) {
    const int64_t len = expect_int(vm.pop(), "cread");
    const int64_t off = expect_int(vm.pop(), "cread");
    Value target = vm.pop();
    // Negative values are refused before the target is resolved, which makes the size_t
    // conversions below non-negative.
    if (off < 0 || len < 0) throw VeskError("cread negative offset or length");
    const Target t = resolve_target(std::move(target), "cread");
    if (t.buf) {
        vm.push(bytes_to_qform(buffer_read(*t.buf, static_cast<size_t>(off), static_cast<size_t>(len))));
    } else {
        const auto n = static_cast<size_t>(len);
        // A raw-address read has no bounds to check against; only the length goes through
        // sized_allocation before len bytes are copied from addr + off.
        vm.push(sized_allocation(n, 1, "cread length too large", [&] { return bytes_to_qform(t.addr + off, n); }));
    }
}

void w_cwrite(VM& vm) {
    Value data = vm.pop();
    const int64_t off = expect_int(vm.pop(), "cwrite");
    Value target = vm.pop();
    // The offset is checked before the data is converted, but an invalid data kind still raises
    // before the target is resolved.
    if (off < 0) throw VeskError("cwrite negative offset");
    std::vector<uint8_t> bytes;
    if (data.kind() == Value::String) {
        const std::string& s = get<std::string>(data);
        bytes.assign(s.begin(), s.end());
    } else if (data.kind() == Value::Qform) {
        bytes = bytes_from_qform(get<QForm>(data), "cwrite");
    } else {
        throw VeskError("cwrite expects string or byte Q-form");
    }
    const Target t = resolve_target(std::move(target), "cwrite");
    if (t.buf) {
        buffer_write(*t.buf, static_cast<size_t>(off), bytes.data(), bytes.size());
    } else if (!bytes.empty()) {
        std::memcpy(t.addr + off, bytes.data(), bytes.size());
    }
}

void w_cstr(VM& vm) {
    Value v = vm.pop();
    switch (v.kind()) {
    case Value::None:
        vm.push(Nil{});
        return;
    case Value::Handle: {
        auto* b = handle_as<BufferHandle>(v);
        if (!b) throw VeskError("cstr expects buffer handle or integer address");
        // The NUL past the usable bytes bounds the search.
        vm.push(std::string(reinterpret_cast<const char*>(b->data())));
        return;
    }
    case Value::Int: {
        const int64_t a = get<int64_t>(v);
        // Address 0 gives Nil, the same as None, instead of being read.
        if (a == 0) {
            vm.push(Nil{});
        } else {
            // The bytes at the address are read up to the first NUL.
            vm.push(std::string(reinterpret_cast<const char*>(raw_address(a))));
        }
        return;
    }
    default:
        throw VeskError("cstr expects buffer handle, integer address, or None");
    }
}

void w_caddr(VM& vm) {
    Value v = vm.pop();
    switch (v.kind()) {
    // None maps to address 0 and an integer is returned unchanged, so caddr can turn either into a
    // plain address.
    case Value::None:
        vm.push(int64_t{0});
        return;
    case Value::Int:
        vm.push(std::move(v));
        return;
    case Value::Handle: {
        const HandlePtr& h = get<HandlePtr>(v);
        void* addr = nullptr;
        if (h && ffi_handle_address(*h, addr)) {
            vm.push(static_cast<int64_t>(reinterpret_cast<uintptr_t>(addr)));
            return;
        }
        // A null handle, or a handle that ffi_handle_address gives no address for, breaks out to
        // the shared error below.
        break;
    }
    default:
        break;
    }
    throw VeskError("caddr expects FFI handle, integer, or None");
}

void w_cpeek(VM& vm) {
    Value type_value = vm.pop();
    const std::string& t = expect_string(type_value, "cpeek");
    const int64_t off = expect_int(vm.pop(), "cpeek");
    Value target = vm.pop();
    // The type code must be exactly one character; the code is passed as is to buffer_peek or
    // peek_scalar, which interpret it.
    if (off < 0 || t.size() != 1) throw VeskError("cpeek expects non-negative offset and 1-char type code");
    const Target tg = resolve_target(std::move(target), "cpeek");
    if (tg.buf) {
        vm.push(buffer_peek(*tg.buf, static_cast<size_t>(off), t[0]));
    } else {
        vm.push(peek_scalar(tg.addr + off, t[0]));
    }
}

void w_cpoke(VM& vm) {
    Value type_value = vm.pop();
    const std::string& t = expect_string(type_value, "cpoke");
    const int64_t off = expect_int(vm.pop(), "cpoke");
    Value target = vm.pop();
    // The value to store sits below the target, offset and type code, which is on top.
    Value x = vm.pop();
    if (off < 0 || t.size() != 1) throw VeskError("cpoke expects non-negative offset and 1-char type code");
    const Target tg = resolve_target(std::move(target), "cpoke");
    if (tg.buf) {
        buffer_poke(*tg.buf, static_cast<size_t>(off), t[0], x);
    } else {
        poke_scalar(tg.addr + off, t[0], x);
    }
}

}  // namespace vesk
