// Reading an archive member from memory, with the same line rules as a disk
// file: one CR before an LF is dropped, a last line without LF is kept as is.
#include "vesk/host/handles/vfs_file_handle.h"

#include <algorithm>
#include <cstring>

#include "vesk/core/error.h"

namespace vesk {

std::vector<uint8_t> VfsFileHandle::read() {
    if (closed) throw VeskError("read on closed VFS file");
    std::vector<uint8_t> out(data.begin() + static_cast<ptrdiff_t>(pos), data.end());
    pos = data.size();
    return out;
}

std::optional<std::string> VfsFileHandle::readl() {
    if (closed) throw VeskError("readl on closed VFS file");
    if (pos >= data.size()) return std::nullopt;
    const uint8_t* start = data.data() + pos;
    size_t left = data.size() - pos;
    const void* lf = std::memchr(start, '\n', left);
    if (!lf) {
        pos = data.size();
        return std::string(reinterpret_cast<const char*>(start), left);
    }
    size_t len = static_cast<const uint8_t*>(lf) - start;
    pos += len + 1;
    if (len > 0 && start[len - 1] == '\r') --len;
    return std::string(reinterpret_cast<const char*>(start), len);
}

std::vector<uint8_t> VfsFileHandle::readn(size_t n) {
    if (closed) throw VeskError("readn on closed VFS file");
    size_t take = std::min(n, data.size() - pos);
    std::vector<uint8_t> out(data.begin() + static_cast<ptrdiff_t>(pos),
                             data.begin() + static_cast<ptrdiff_t>(pos + take));
    pos += take;
    return out;
}

size_t VfsFileHandle::write(const uint8_t*, size_t) {
    throw VeskError("cannot write to read-only bundled VFS file");
}

std::shared_ptr<IOHandle> VfsFileHandle::accept() {
    throw VeskError("VFS file handle is not a server socket");
}

}  // namespace vesk
