// Whole reads and writes on descriptors, retried across EINTR and short
// transfers.
#ifndef BASE_IO_H
#define BASE_IO_H

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// False with errno set when the descriptor refused part of the data.
bool write_all(int fd, const void* data, std::size_t size);
inline bool write_all(int fd, std::string_view data) { return write_all(fd, data.data(), data.size()); }

// Appends everything up to end of file to `out`. Fails with EFBIG once more
// than `max_bytes` would be held, so an endless source cannot grow memory
// without bound; errno is set on failure and `out` keeps what was read.
bool read_all(int fd, std::string& out, std::size_t max_bytes);

}  // namespace base

#endif
