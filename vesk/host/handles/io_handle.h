// The abstract handle through which a Vesk program reads and writes: the
// standard streams, files, archive members, sockets and the foreign-function
// objects all derive from it. The stream operations default to "not a stream
// handle", so a class defines only what it can do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

class IOHandle {
public:
    virtual ~IOHandle() = default;
    virtual std::vector<uint8_t> read();
    virtual std::optional<std::string> readl();
    virtual std::vector<uint8_t> readn(size_t n);
    virtual size_t write(const uint8_t* data, size_t len);
    virtual std::shared_ptr<IOHandle> accept();
    virtual bool is_server() { return false; }
    virtual bool is_closed() = 0;
    virtual int fileno() { return -1; }
    virtual void close() = 0;
};

}  // namespace vesk
