// Default stream operations of IOHandle: a handle that is not a stream (a
// library, a symbol, a buffer, a callback) refuses them all alike.
#include "vesk/host/handles/io_handle.h"

#include "vesk/core/error.h"

namespace vesk {

namespace {
[[noreturn]] void not_a_stream() { throw VeskError("not a stream handle"); }
}  // namespace

std::vector<uint8_t> IOHandle::read() { not_a_stream(); }
std::optional<std::string> IOHandle::readl() { not_a_stream(); }
std::vector<uint8_t> IOHandle::readn(size_t) { not_a_stream(); }
size_t IOHandle::write(const uint8_t*, size_t) { not_a_stream(); }
std::shared_ptr<IOHandle> IOHandle::accept() { not_a_stream(); }

}  // namespace vesk
