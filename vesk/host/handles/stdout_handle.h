// Standard output or standard error as a handle. The handle never closes its
// stream: closing a handle of "1" leaves standard output working.
#pragma once

#include <cstdio>

#include "vesk/host/handles/io_handle.h"

namespace vesk {

class StdoutHandle : public IOHandle {
public:
    explicit StdoutHandle(FILE* s) : stream(s) {}

    std::vector<uint8_t> read() override;
    std::optional<std::string> readl() override;
    std::vector<uint8_t> readn(size_t n) override;
    size_t write(const uint8_t* data, size_t len) override;
    std::shared_ptr<IOHandle> accept() override;
    bool is_closed() override { return false; }
    int fileno() override;
    void close() override {}

    FILE* stream;  // stdout or stderr, not owned
};

}  // namespace vesk
