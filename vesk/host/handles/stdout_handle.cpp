// Writing to standard output or error. Each write is flushed at once so that
// output of several handles and of `.` on the same stream keeps its order.
#include "vesk/host/handles/stdout_handle.h"

#include <cerrno>

#include "base/sigpipe.h"
#include "vesk/core/error.h"

namespace vesk {

namespace {
[[noreturn]] void cannot_read() { throw VeskError("cannot read from output stream handle"); }
}  // namespace

void write_flushed(FILE* stream, std::string_view data, ReaderGone gone) {
    errno = 0;
    const bool written = std::fwrite(data.data(), 1, data.size(), stream) == data.size();
    // The error mark also counts: it may stand for an earlier write of text
    // that never reached the buffer.
    if (std::fflush(stream) == 0 && written && !std::ferror(stream)) return;
    const int error = errno;
    // Each write is judged on its own: a failure caught by `try` must not
    // fail the next write or the end of the program.
    std::clearerr(stream);
    if (error == EPIPE && gone == ReaderGone::end_quietly) base::die_of_sigpipe();
    throw VeskError("short write on output stream");
}

std::vector<uint8_t> StdoutHandle::read() { cannot_read(); }
std::optional<std::string> StdoutHandle::readl() { cannot_read(); }
std::vector<uint8_t> StdoutHandle::readn(size_t) { cannot_read(); }

size_t StdoutHandle::write(const uint8_t* data, size_t len) {
    if (len == 0) return 0;
    write_flushed(stream, {reinterpret_cast<const char*>(data), len}, ReaderGone::raise);
    return len;
}

std::shared_ptr<IOHandle> StdoutHandle::accept() {
    throw VeskError("output stream handle is not a server socket");
}

int StdoutHandle::fileno() { return ::fileno(stream); }

}  // namespace vesk
