// Argument conversion, the libffi call and result conversion.
#include "vesk/host/ffi/ffi_call.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "vesk/core/error.h"
#include "vesk/host/ffi/buffer_handle.h"
#include "vesk/host/ffi/pointer.h"

namespace vesk {

namespace {

// Rounds up to a whole 8-byte word: round8(12) is 16, round8(16) stays 16.
constexpr size_t round8(size_t n) { return (n + 7) / 8 * 8; }

// A string passes a pointer into the Value's own storage, valid while the caller's argument vector
// lives; a buffer passes its NUL-terminated data; an integer is taken as a raw address. Any other
// kind, or a handle that is not a buffer, reaches the throw.
void* s_argument(const Value& v) {
    switch (v.kind()) {
    case Value::None:
        return nullptr;
    case Value::String:
        return const_cast<char*>(get<std::string>(v).c_str());
    case Value::Int:
        return reinterpret_cast<void*>(static_cast<uintptr_t>(get<int64_t>(v)));
    case Value::Handle:
        if (auto* b = dynamic_cast<BufferHandle*>(get<HandlePtr>(v).get())) return b->data();
        break;
    default:
        break;
    }
    throw VeskError("dlcall 's' argument expects string, buffer, None, or integer address");
}

// The bytes of a structure argument, in storage padded to whole words
// because some ABIs read structures register by register.
std::vector<uint8_t> struct_argument(const Value& v, size_t size) {
    // Zero-filled, so the padding past size is zero: a 12-byte structure travels in 16 bytes whose
    // last 4 are 0.
    std::vector<uint8_t> bytes(round8(size), 0);
    // A null handle fails this test and the Int test, so it ends at the final throw.
    if (v.kind() == Value::Handle && get<HandlePtr>(v)) {
        auto* b = dynamic_cast<BufferHandle*>(get<HandlePtr>(v).get());
        if (!b) throw VeskError("dlcall struct argument expects buffer handle or integer address");
        if (b->size < size) throw VeskError("dlcall struct buffer too small");
        std::memcpy(bytes.data(), b->data(), size);
        return bytes;
    }
    if (v.kind() == Value::Int) {
        const int64_t addr = get<int64_t>(v);
        if (addr == 0) throw VeskError("dlcall struct argument on null pointer");
        std::memcpy(bytes.data(), reinterpret_cast<const void*>(static_cast<uintptr_t>(addr)), size);
        return bytes;
    }
    throw VeskError("dlcall struct argument expects buffer handle or non-null integer address");
}

// Writes a scalar argument into its zeroed 8-byte slot.
void scalar_argument(const FfiType& t, bool variadic, const Value& v, uint64_t& slot) {
    // The slot was zeroed by the caller, so a narrow write leaves the upper bytes zero.
    void* p = &slot;
    switch (t.kind) {
    case 'l': {
        const int64_t x = expect_int(v, "dlcall");
        std::memcpy(p, &x, 8);
        break;
    }
    case 'i': case 'u': {
        // Both kinds keep the low 32 bits: -1 becomes 0xffffffff, which libffi reads as -1 for
        // sint32 and 4294967295 for uint32.
        const auto x = static_cast<uint32_t>(expect_int(v, "dlcall"));
        std::memcpy(p, &x, 4);
        break;
    }
    case 'b':
        if (variadic) {
            // Matches the sint32 type PreparedCall gives a variadic byte; masking keeps 0..255, so
            // 300 is passed as 44.
            const auto x = static_cast<int32_t>(expect_int(v, "dlcall") & 0xff);
            std::memcpy(p, &x, 4);
        } else {
            const auto x = static_cast<uint8_t>(expect_int(v, "dlcall"));
            std::memcpy(p, &x, 1);
        }
        break;
    case 'f':
        // A variadic float goes as a double, matching the double type chosen in PreparedCall.
        if (variadic) {
            const double x = expect_number(v, "dlcall");
            std::memcpy(p, &x, 8);
        } else {
            const auto x = static_cast<float>(expect_number(v, "dlcall"));
            std::memcpy(p, &x, 4);
        }
        break;
    case 'd': {
        const double x = expect_number(v, "dlcall");
        std::memcpy(p, &x, 8);
        break;
    }
    case 'p': {
        void* x = value_to_pointer(v, "dlcall");
        std::memcpy(p, &x, 8);
        break;
    }
    case 's': {
        void* x = s_argument(v);
        std::memcpy(p, &x, 8);
        break;
    }
    }
}

// Reads only the low bytes of the 8-byte result slot: 'i' sign-extends and 'u' zero-extends, so
// 0xffffffff gives -1 or 4294967295. 'p' comes back as an integer address; 's' copies the C text
// into a Vesk string, or Nil for null.
Value scalar_result(char kind, const uint64_t& slot) {
    const void* p = &slot;
    switch (kind) {
    case 'l': case 'p': {
        int64_t x;
        std::memcpy(&x, p, 8);
        return x;
    }
    case 'i': {
        int32_t x;
        std::memcpy(&x, p, 4);
        return static_cast<int64_t>(x);
    }
    case 'u': {
        uint32_t x;
        std::memcpy(&x, p, 4);
        return static_cast<int64_t>(x);
    }
    case 'b': {
        uint8_t x;
        std::memcpy(&x, p, 1);
        return static_cast<int64_t>(x);
    }
    case 'f': {
        float x;
        std::memcpy(&x, p, 4);
        return static_cast<double>(x);
    }
    case 'd': {
        double x;
        std::memcpy(&x, p, 8);
        return x;
    }
    default: {  // 's'
        const char* x;
        std::memcpy(&x, p, 8);
        if (!x) return Nil{};
        return std::string(x);
    }
    }
}

// For "p;id:i", fixed_count is 1, so arguments 1 and 2 are variadic.
bool is_variadic_arg(const FfiSignature& sig, size_t i) { return sig.variadic && i >= sig.fixed_count; }

}  // namespace

// The cif keeps pointers into arg_types and the arena's descriptors, so neither may change after
// preparation; this is why copying is deleted.
PreparedCall::PreparedCall(FfiSignature s) : sig(std::move(s)) {
    arg_types.reserve(sig.args.size());
    for (size_t i = 0; i < sig.args.size(); ++i) {
        const FfiType& t = sig.args[i];
        // C promotes small variadic arguments: a byte to int, a float to double.
        if (is_variadic_arg(sig, i) && t.kind == 'b') {
            arg_types.push_back(&ffi_type_sint32);
        } else if (is_variadic_arg(sig, i) && t.kind == 'f') {
            arg_types.push_back(&ffi_type_double);
        } else {
            arg_types.push_back(arena.type_of(t));
        }
    }
    ret_type = arena.type_of(sig.ret);
    const auto n = static_cast<unsigned>(arg_types.size());
    ffi_type** types = n ? arg_types.data() : nullptr;
    // The variadic form needs the fixed count so libffi can pass the later arguments by the
    // variadic rules.
    const ffi_status st = sig.variadic
        ? ffi_prep_cif_var(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(sig.fixed_count), n, ret_type, types)
        : ffi_prep_cif(&cif, FFI_DEFAULT_ABI, n, ret_type, types);
    if (st != FFI_OK) throw VeskError("ffi_prep_cif failed");
}

// Keys are the exact text, so "ii:i" and "ii:i " are separate entries; a parse error throws before
// emplace.
std::shared_ptr<const PreparedCall> prepared_call(const std::string& sig_text) {
    // Per thread, so worker VMs never share it; bounded so that programs that
    // build signature texts on the fly do not grow it without end.
    thread_local std::unordered_map<std::string, std::shared_ptr<const PreparedCall>> cache;
    constexpr size_t kMaxEntries = 256;
    if (auto it = cache.find(sig_text); it != cache.end()) return it->second;
    auto call = std::make_shared<const PreparedCall>(parse_ffi_signature(sig_text));
    // A full cache is emptied at once rather than evicting one entry; callers holding a shared_ptr
    // keep their PreparedCall alive.
    if (cache.size() >= kMaxEntries) cache.clear();
    cache.emplace(sig_text, call);
    return call;
}

// Expects args to hold a value for each signature argument, indexed in order.
std::optional<Value> ffi_invoke(void* fn, const PreparedCall& call, const std::vector<Value>& args) {
    if (!fn) throw VeskError("dlcall on null function address");
    const FfiSignature& sig = call.sig;
    const size_t n = sig.args.size();
    constexpr size_t kInline = 8;
    // Up to eight arguments use stack storage; more switch both arrays to zeroed heap vectors.
    uint64_t inline_slots[kInline] = {};
    void* inline_values[kInline] = {};
    std::vector<uint64_t> heap_slots;
    std::vector<void*> heap_values;
    uint64_t* slots = inline_slots;
    void** values = inline_values;
    if (n > kInline) {
        heap_slots.assign(n, 0);
        heap_values.assign(n, nullptr);
        slots = heap_slots.data();
        values = heap_values.data();
    }
    // Moving an inner vector keeps its data pointer, so earlier values[i] stay valid when
    // push_back reallocates the outer vector.
    std::vector<std::vector<uint8_t>> struct_args;
    for (size_t i = 0; i < n; ++i) {
        const FfiType& t = sig.args[i];
        if (t.kind == 'S') {
            struct_args.push_back(struct_argument(args[i], t.size));
            values[i] = struct_args.back().data();
        } else {
            scalar_argument(t, is_variadic_arg(sig, i), args[i], slots[i]);
            values[i] = &slots[i];
        }
    }
    // libffi receives null instead of an argument array for a call with no arguments.
    void** avalues = n ? values : nullptr;
    std::optional<Value> result;
    if (sig.ret.kind == 'S') {
        // libffi stores register-returned structures a whole register at a
        // time, so the storage must cover that much, not just the size.
        const size_t size = std::max(sig.ret.size, call.ret_type->size);
        // For a 12-byte structure: max(12, 12) is 12, then max(12, 8) is 12, round8 gives 16
        // bytes; a 1-byte structure still gets 8.
        std::vector<uint8_t> storage(round8(std::max(size, sizeof(ffi_arg))), 0);
        ffi_call(const_cast<ffi_cif*>(&call.cif), FFI_FN(fn), storage.data(), avalues);
        // Trimmed to the declared size before the BufferHandle copy, which appends its own NUL.
        storage.resize(sig.ret.size);
        result = Value(HandlePtr(std::make_shared<BufferHandle>(storage)));
    } else if (sig.ret.kind == 'v') {
        ffi_call(const_cast<ffi_cif*>(&call.cif), FFI_FN(fn), nullptr, avalues);
    } else {
        uint64_t slot = 0;
        // libffi widens small integer returns to a full ffi_arg, so the slot must hold one.
        static_assert(sizeof(slot) >= sizeof(ffi_arg));
        ffi_call(const_cast<ffi_cif*>(&call.cif), FFI_FN(fn), &slot, avalues);
        result = scalar_result(sig.ret.kind, slot);
    }
    return result;
}

}  // namespace vesk
