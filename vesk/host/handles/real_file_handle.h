// A disk file opened with the C library, always in binary mode: no newline
// translation happens anywhere. The handle owns the FILE and closes it when
// the last reference goes, so a dropped handle is still flushed.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "vesk/host/handles/io_handle.h"

namespace vesk {

class RealFileHandle : public IOHandle {
public:
    RealFileHandle(FILE* f, std::string p) : file(f), path(std::move(p)) {}
    ~RealFileHandle() override;
    RealFileHandle(const RealFileHandle&) = delete;
    RealFileHandle& operator=(const RealFileHandle&) = delete;

    std::vector<uint8_t> read() override;
    std::optional<std::string> readl() override;
    std::vector<uint8_t> readn(size_t n) override;
    size_t write(const uint8_t* data, size_t len) override;
    std::shared_ptr<IOHandle> accept() override;
    bool is_closed() override { return file == nullptr; }
    int fileno() override;
    void close() override;

    FILE* file;        // null once closed
    std::string path;  // as given to fopen, for messages only
};

// Opens path with one of the accepted Vesk modes ("r", "wb", "r+b", ...);
// "invalid file mode: " + mode before the file system is touched, else
// "cannot open file '" + path + "': " + the system's reason.
std::shared_ptr<IOHandle> open_real_file(const std::string& path, std::string_view mode);

}  // namespace vesk
