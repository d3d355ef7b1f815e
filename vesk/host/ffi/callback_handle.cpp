// libffi closures that call back into the VM that made them.
#include "vesk/host/ffi/callback_handle.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <ffi.h>

#include "vesk/host/ffi/ffi_arena.h"
#include "vesk/host/ffi/pointer.h"
#include "vesk/core/vm.h"
#include "vesk/host/host.h"

namespace vesk {

class LibffiCbImpl : public std::enable_shared_from_this<LibffiCbImpl> {
public:
    LibffiCbImpl(VM& v, Value c, FfiSignature s)
        : vm(&v), callable(std::move(c)), sig(std::move(s)), thread(std::this_thread::get_id()) {}
    ~LibffiCbImpl() {
        if (closure) ffi_closure_free(closure);
    }
    LibffiCbImpl(const LibffiCbImpl&) = delete;
    LibffiCbImpl& operator=(const LibffiCbImpl&) = delete;

    ffi_closure* closure = nullptr;
    ffi_cif cif{};
    std::vector<ffi_type*> arg_types;
    VM* vm;
    Value callable;
    FfiSignature sig;
    const std::thread::id thread;   // the thread of the VM that made it
    std::atomic<bool> open{true};   // read by calls from foreign threads
};

namespace {

thread_local std::string callback_result_text;

// Errors of calls from foreign threads cannot touch the VM, so they wait
// here, by VM, until that VM's thread finishes its next foreign call. A VM's
// entry lives while it has open callbacks, so a VM that is gone has none.
// Never destroyed: a foreign thread may still call in while the process
// exits.
struct ForeignErrors {
    struct Entry {
        size_t open_callbacks = 0;
        std::optional<VeskError> error;
    };
    std::mutex mutex;
    std::unordered_map<const VM*, Entry> by_vm;
    std::atomic<size_t> pending{0};
};

ForeignErrors& foreign_errors() {
    static ForeignErrors& registry = *new ForeignErrors;
    return registry;
}

void register_callback(const VM* vm) {
    auto& r = foreign_errors();
    std::lock_guard lock(r.mutex);
    ++r.by_vm[vm].open_callbacks;
}

void unregister_callback(const VM* vm) {
    auto& r = foreign_errors();
    std::lock_guard lock(r.mutex);
    auto it = r.by_vm.find(vm);
    if (it == r.by_vm.end()) return;
    if (--it->second.open_callbacks == 0) {
        if (it->second.error) r.pending.fetch_sub(1);
        r.by_vm.erase(it);
    }
}

// Only while the callback is open: closing it takes the same lock after
// clearing open, so a VM that is gone gets nothing.
void park_foreign_error(const LibffiCbImpl& impl, VeskError e) {
    auto& r = foreign_errors();
    std::lock_guard lock(r.mutex);
    if (!impl.open.load()) return;
    auto it = r.by_vm.find(impl.vm);
    if (it == r.by_vm.end() || it->second.error) return;
    it->second.error = std::move(e);
    r.pending.fetch_add(1);
}

// The first error wins; later ones are dropped.
void park_error(VM& vm, VeskError e) {
    if (!host(vm).pending_error) host(vm).set_pending_error(std::move(e));
}

void zero_result(const FfiSignature& sig, void* ret) {
    if (sig.ret.kind != 'v' && ret) std::memset(ret, 0, std::max<size_t>(8, sig.ret.size));
}

Value c_argument(char kind, const void* p) {
    switch (kind) {
    case 'b': return static_cast<int64_t>(*static_cast<const uint8_t*>(p));
    case 'i': return static_cast<int64_t>(*static_cast<const int32_t*>(p));
    case 'u': return static_cast<int64_t>(*static_cast<const uint32_t*>(p));
    case 'l': return *static_cast<const int64_t*>(p);
    case 'p': return static_cast<int64_t>(reinterpret_cast<uintptr_t>(*static_cast<void* const*>(p)));
    case 'f': return static_cast<double>(*static_cast<const float*>(p));
    case 'd': return *static_cast<const double*>(p);
    default: {  // 's'
        const char* s = *static_cast<const char* const*>(p);
        if (!s) return Nil{};
        return std::string(s);
    }
    }
}

void store_result(char kind, const Value& r, void* ret) {
    switch (kind) {
    case 'l': {
        const int64_t x = expect_int(r, "dlcb");
        std::memcpy(ret, &x, 8);
        break;
    }
    case 'i': {
        const auto x = static_cast<int64_t>(static_cast<int32_t>(expect_int(r, "dlcb")));
        std::memcpy(ret, &x, 8);
        break;
    }
    case 'u': {
        const auto x = static_cast<uint64_t>(static_cast<uint32_t>(expect_int(r, "dlcb")));
        std::memcpy(ret, &x, 8);
        break;
    }
    case 'b': {
        const auto x = static_cast<uint64_t>(static_cast<uint8_t>(expect_int(r, "dlcb")));
        std::memcpy(ret, &x, 8);
        break;
    }
    case 'f': {
        const auto x = static_cast<float>(expect_number(r, "dlcb"));
        std::memcpy(ret, &x, 4);
        break;
    }
    case 'd': {
        const double x = expect_number(r, "dlcb");
        std::memcpy(ret, &x, 8);
        break;
    }
    case 'p': {
        void* x = value_to_pointer(r, "dlcb");
        std::memcpy(ret, &x, 8);
        break;
    }
    case 's': {
        const char* x = nullptr;
        if (r.kind() != Value::None) {
            callback_result_text = tostr_value(r);
            x = callback_result_text.c_str();
        }
        std::memcpy(ret, &x, 8);
        break;
    }
    }
}

void run_callback(LibffiCbImpl& impl, void* ret, void** args) {
    VM& vm = *impl.vm;
    const FfiSignature& sig = impl.sig;
    const size_t depth = vm.stack.size();
    try {
        std::vector<Value> values;
        values.reserve(sig.args.size());
        for (size_t i = 0; i < sig.args.size(); ++i) values.push_back(c_argument(sig.args[i].kind, args[i]));
        if (host(vm).pending_error) {
            zero_result(sig, ret);
            return;
        }
        for (auto& v : values) vm.push(std::move(v));
        vm.eval_value(impl.callable);
        if (sig.ret.kind == 'v') return;
        Value r = vm.pop();
        try {
            store_result(sig.ret.kind, r, ret);
        } catch (const VeskError& e) {
            park_error(vm, e);
            std::memset(ret, 0, 8);
        }
        return;
    } catch (const VeskError& e) {
        park_error(vm, e);
    } catch (const std::exception& e) {
        park_error(vm, VeskError(std::string("callback error: ") + e.what()));
    } catch (...) {
        park_error(vm, VeskError("unknown callback error"));
    }
    if (vm.stack.size() > depth) vm.stack.resize(depth);
    zero_result(sig, ret);
}

}  // namespace

void ffi_callback_entry(ffi_cif*, void* ret, void** args, void* user_data) {
    auto* impl = static_cast<LibffiCbImpl*>(user_data);
    // Another thread must not touch the VM at all: not its stack, not its
    // pending error. It leaves its error aside for the VM's own thread.
    if (std::this_thread::get_id() != impl->thread) {
        park_foreign_error(*impl, VeskError("callback called from a thread other than its VM's"));
        zero_result(impl->sig, ret);
        return;
    }
    // Closed, by the program or by its VM's teardown: the VM may be gone.
    if (!impl->open.load()) {
        zero_result(impl->sig, ret);
        return;
    }
    // The callable may close its own handle; the closure and its state stay
    // (see keep_trampoline), and so does the callable until the call is over.
    std::shared_ptr<LibffiCbImpl> keep = impl->shared_from_this();
    run_callback(*impl, ret, args);
}

namespace {

void keep_trampoline(std::shared_ptr<LibffiCbImpl> impl) {
    // C code may keep the address and call it at any time, from any thread,
    // even while the process exits; the code and what a closed call reads
    // stay for good, never destroyed, not even by the exit.
    static std::mutex& mutex = *new std::mutex;
    static auto& kept = *new std::vector<std::shared_ptr<LibffiCbImpl>>;
    // The Vesk code is let go unless the callback is running it right now.
    if (impl.use_count() == 1) impl->callable = Value();
    std::lock_guard lock(mutex);
    kept.push_back(std::move(impl));
}

}  // namespace

std::optional<VeskError> take_foreign_callback_error(const VM& vm) {
    auto& r = foreign_errors();
    if (r.pending.load(std::memory_order_relaxed) == 0) return std::nullopt;
    std::lock_guard lock(r.mutex);
    auto it = r.by_vm.find(&vm);
    if (it == r.by_vm.end() || !it->second.error) return std::nullopt;
    std::optional<VeskError> e = std::move(it->second.error);
    it->second.error.reset();
    r.pending.fetch_sub(1);
    return e;
}

void CallbackHandle::close() {
    if (closed) return;
    if (impl) {
        impl->open.store(false);
        unregister_callback(impl->vm);
        keep_trampoline(std::move(impl));
    }
    impl.reset();
    code = nullptr;
    closed = true;
}

std::shared_ptr<CallbackHandle> make_callback_handle(VM& vm, const Value& callable, FfiSignature sig) {
    if (sig.variadic) throw VeskError("dlcb does not support variadic callbacks");
    if (sig.ret.kind == 'S') throw VeskError("dlcb does not support by-value struct returns");
    for (const auto& a : sig.args)
        if (a.kind == 'S') throw VeskError("dlcb does not support by-value struct arguments");

    auto impl = std::make_shared<LibffiCbImpl>(vm, callable, std::move(sig));
    for (const auto& a : impl->sig.args) impl->arg_types.push_back(ffi_scalar_type(a.kind));
    ffi_type* ret_type = ffi_scalar_type(impl->sig.ret.kind);
    const auto n = static_cast<unsigned>(impl->arg_types.size());
    if (ffi_prep_cif(&impl->cif, FFI_DEFAULT_ABI, n, ret_type, n ? impl->arg_types.data() : nullptr) != FFI_OK)
        throw VeskError("dlcb: ffi_prep_cif failed");
    void* code = nullptr;
    impl->closure = static_cast<ffi_closure*>(ffi_closure_alloc(sizeof(ffi_closure), &code));
    if (!impl->closure || !code) throw VeskError("dlcb: ffi_closure_alloc failed");
    if (ffi_prep_closure_loc(impl->closure, &impl->cif, ffi_callback_entry, impl.get(), code) != FFI_OK)
        throw VeskError("dlcb: ffi_prep_closure_loc failed");

    register_callback(&vm);
    auto handle = std::make_shared<CallbackHandle>(code, std::move(impl));
    host(vm).track_closable(handle);
    return handle;
}

}  // namespace vesk
