// Writing to standard output or error. Each write is flushed at once so that
// output of several handles and of `.` on the same stream keeps its order.
#include "vesk/host/handles/stdout_handle.h"

#include "vesk/core/error.h"

namespace vesk {

namespace {
[[noreturn]] void cannot_read() { throw VeskError("cannot read from output stream handle"); }
}  // namespace

std::vector<uint8_t> StdoutHandle::read() { cannot_read(); }
std::optional<std::string> StdoutHandle::readl() { cannot_read(); }
std::vector<uint8_t> StdoutHandle::readn(size_t) { cannot_read(); }

size_t StdoutHandle::write(const uint8_t* data, size_t len) {
    if (len == 0) return 0;
    const size_t written = std::fwrite(data, 1, len, stream);
    const bool flushed = std::fflush(stream) == 0;
    if (written < len || !flushed) {
        // Each write is judged on its own.
        std::clearerr(stream);
        throw VeskError("short write on output stream");
    }
    return len;
}

std::shared_ptr<IOHandle> StdoutHandle::accept() {
    throw VeskError("output stream handle is not a server socket");
}

int StdoutHandle::fileno() { return ::fileno(stream); }

}  // namespace vesk
