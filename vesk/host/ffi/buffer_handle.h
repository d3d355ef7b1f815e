// The owned byte buffer of the foreign-function interface: zero-filled
// memory handed to C by address or by value. One byte past the usable size
// always holds a NUL, so the storage is a terminated C string, and the
// storage never moves, so addresses taken from it stay valid while the
// buffer is referenced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vesk/host/handles/io_handle.h"

namespace vesk {

class BufferHandle : public IOHandle {
public:
    explicit BufferHandle(size_t n) : size(n), bytes(n + 1, 0) {}
    explicit BufferHandle(const std::vector<uint8_t>& data) : size(data.size()), bytes(data) {
        bytes.push_back(0);
    }

    bool is_closed() override { return false; }
    void close() override {}  // released only with its last reference

    uint8_t* data() { return bytes.data(); }
    const uint8_t* data() const { return bytes.data(); }

    const size_t size;
    // Never resized: the address of its data is stable for the buffer's life.
    std::vector<uint8_t> bytes;
};

}  // namespace vesk
