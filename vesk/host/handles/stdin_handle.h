// Standard input as a handle. Every stdin handle of the process reads the one
// shared std::cin, so an end of input seen through one is seen through all.
#pragma once

#include "vesk/host/handles/io_handle.h"

namespace vesk {

class StdinHandle : public IOHandle {
public:
    std::vector<uint8_t> read() override;
    std::optional<std::string> readl() override;
    std::vector<uint8_t> readn(size_t n) override;
    size_t write(const uint8_t* data, size_t len) override;
    std::shared_ptr<IOHandle> accept() override;
    bool is_closed() override { return false; }
    int fileno() override { return 0; }
    void close() override {}
};

}  // namespace vesk
