// Scalar and byte access to buffers and raw addresses.
#include "vesk/host/ffi/raw_memory.h"

#include <cstring>
#include <string>

#include "vesk/core/error.h"
#include "vesk/host/ffi/ffi_type.h"
#include "vesk/host/ffi/pointer.h"

namespace vesk {

namespace {

// Compares len against size - off rather than computing off + len, so nothing can overflow. For
// example, size 16, off 12, len 8 gives 8 > 4, which is out of bounds.
bool out_of_bounds(const BufferHandle& buf, size_t off, size_t len) {
    return off > buf.size || len > buf.size - off;
}

template <class T>
void store(void* addr, T x) {
    std::memcpy(addr, &x, sizeof x);
}

template <class T>
T load(const void* addr) {
    T x;
    std::memcpy(&x, addr, sizeof x);
    return x;
}

}  // namespace

void buffer_write(BufferHandle& buf, size_t off, const void* data, size_t len) {
    if (out_of_bounds(buf, off, len)) throw VeskError("cwrite out of bounds on buffer");
    // Skips memcpy when len is zero, since data may then be null.
    if (len) std::memcpy(buf.data() + off, data, len);
}

std::vector<uint8_t> buffer_read(const BufferHandle& buf, size_t off, size_t len) {
    if (out_of_bounds(buf, off, len)) throw VeskError("cread out of bounds on buffer");
    // With off equal to size and len 0, this yields an empty vector.
    return std::vector<uint8_t>(buf.data() + off, buf.data() + off + len);
}

void poke_scalar(void* addr, char kind, const Value& v) {
    if (!addr) throw VeskError("cpoke on null pointer");
    switch (kind) {
    case 'b': store(addr, static_cast<uint8_t>(expect_int(v, "cpoke"))); break;
    // 'i' and 'u' both keep the low 32 bits, so they store the same bytes. They differ only when
    // read back.
    case 'i': case 'u': store(addr, static_cast<uint32_t>(expect_int(v, "cpoke"))); break;
    case 'l': store(addr, expect_int(v, "cpoke")); break;
    // value_to_pointer may throw, and it does so before any byte is stored.
    case 'p': store(addr, value_to_pointer(v, "cpoke")); break;
    case 'f': store(addr, static_cast<float>(expect_number(v, "cpoke"))); break;
    case 'd': store(addr, expect_number(v, "cpoke")); break;
    default: throw VeskError(std::string("invalid cpoke type: '") + kind + "'");
    }
}

Value peek_scalar(const void* addr, char kind) {
    if (!addr) throw VeskError("cpeek on null pointer");
    switch (kind) {
    case 'b': return static_cast<int64_t>(load<uint8_t>(addr));
    // 'i' sign-extends and 'u' zero-extends: the bytes FF FF FF FF read as -1 and 4294967295.
    case 'i': return static_cast<int64_t>(load<int32_t>(addr));
    case 'u': return static_cast<int64_t>(load<uint32_t>(addr));
    // A pointer comes back as a plain integer, which value_to_pointer accepts again as an address.
    case 'l': case 'p': return load<int64_t>(addr);
    case 'f': return static_cast<double>(load<float>(addr));
    case 'd': return load<double>(addr);
    default: throw VeskError(std::string("invalid cpeek type: '") + kind + "'");
    }
}

void buffer_poke(BufferHandle& buf, size_t off, char kind, const Value& v) {
    const size_t n = ffi_scalar_size(kind);
    if (out_of_bounds(buf, off, n)) throw VeskError("cpoke out of bounds on buffer");
    // The null test in poke_scalar still runs, but the bounds test has already passed.
    poke_scalar(buf.data() + off, kind, v);
}

Value buffer_peek(const BufferHandle& buf, size_t off, char kind) {
    const size_t n = ffi_scalar_size(kind);
    if (out_of_bounds(buf, off, n)) throw VeskError("cpeek out of bounds on buffer");
    return peek_scalar(buf.data() + off, kind);
}

}  // namespace vesk
