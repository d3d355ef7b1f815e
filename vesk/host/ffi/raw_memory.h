// Reading and writing C memory: bounds-checked on buffers, unchecked
// (beyond the null test) on raw addresses, which is what raw addresses are for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vesk/host/ffi/buffer_handle.h"
#include "vesk/core/value.h"

namespace vesk {

// "cwrite out of bounds on buffer" / "cread out of bounds on buffer".
void buffer_write(BufferHandle& buf, size_t off, const void* data, size_t len);
std::vector<uint8_t> buffer_read(const BufferHandle& buf, size_t off, size_t len);

// One scalar of kind b i u l p f d at addr. The value is converted before
// the first byte is written, so a failing poke leaves memory unchanged.
void poke_scalar(void* addr, char kind, const Value& v);
Value peek_scalar(const void* addr, char kind);

// The same on a buffer: kind size first, then the bounds test.
void buffer_poke(BufferHandle& buf, size_t off, char kind, const Value& v);
Value buffer_peek(const BufferHandle& buf, size_t off, char kind);

}  // namespace vesk
