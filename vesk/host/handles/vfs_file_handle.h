// A member of the bundled archive opened for reading. The handle keeps its
// own copy of the bytes, so it outlives any change to the VM that made it.
#pragma once

#include "vesk/host/handles/io_handle.h"

namespace vesk {

class VfsFileHandle : public IOHandle {
public:
    explicit VfsFileHandle(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

    std::vector<uint8_t> read() override;
    std::optional<std::string> readl() override;
    std::vector<uint8_t> readn(size_t n) override;
    size_t write(const uint8_t* data, size_t len) override;
    std::shared_ptr<IOHandle> accept() override;
    bool is_closed() override { return closed; }
    void close() override { closed = true; }

    std::vector<uint8_t> data;
    size_t pos = 0;  // next byte to deliver
    bool closed = false;
};

}  // namespace vesk
