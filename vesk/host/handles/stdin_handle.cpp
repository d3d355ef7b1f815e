// Reading standard input through std::cin. Lines lose one trailing CR, the
// last line too, so input typed on a terminal or piped from a CRLF file reads
// the same. The stream's end state is never cleared on purpose.
#include "vesk/host/handles/stdin_handle.h"

#include <iostream>

#include "vesk/core/error.h"
#include "vesk/host/handles/chunked_read.h"

namespace vesk {

std::optional<std::string> StdinHandle::readl() {
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::vector<uint8_t> StdinHandle::read() {
    std::optional<std::string> line = readl();
    if (!line) return {};
    return std::vector<uint8_t>(line->begin(), line->end());
}

std::vector<uint8_t> StdinHandle::readn(size_t n) {
    return read_up_to(n, [](uint8_t* dst, size_t want) {
        std::cin.read(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(want));
        return static_cast<size_t>(std::cin.gcount());
    });
}

size_t StdinHandle::write(const uint8_t*, size_t) { throw VeskError("cannot write to stdin handle"); }

std::shared_ptr<IOHandle> StdinHandle::accept() { throw VeskError("stdin handle is not a server socket"); }

}  // namespace vesk
