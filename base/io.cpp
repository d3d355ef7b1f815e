/*
 * Loops that move whole buffers through a descriptor: write_all calls write until every byte is
 * taken, and read_all reads to end of file into a string under a byte bound.
 */
#include "base/io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace base {

bool write_all(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A zero-byte write for a nonzero size would loop forever, so it is reported as EIO.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool read_all(int fd, std::string& out, std::size_t max_bytes) {
    // A regular file already past the bound is refused before a byte is
    // read; one of fitting size is read into room made once.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Only the bytes past the current offset count against the bound; when the offset cannot
        // be read, the whole size counts.
        off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at < 0) at = 0;
        const off_t left = st.st_size > at ? st.st_size - at : 0;
        if (static_cast<std::uintmax_t>(left) > max_bytes) {
            errno = EFBIG;
            return false;
        }
        out.reserve(out.size() + static_cast<std::size_t>(left));
    }
    char buf[65536];
    std::size_t held = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // `held` counts only the bytes this call read, so text already in `out` is not charged
        // against max_bytes; with a bound of 10, the read that brings the eleventh byte fails.
        held += static_cast<std::size_t>(n);
        if (held > max_bytes) {
            errno = EFBIG;
            return false;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace base
