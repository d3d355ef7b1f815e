// Reading, writing and accepting on TCP sockets. Only EINTR is retried;
// every other failure is a language error carrying errno, and leaves the
// handle open with what was already received still buffered.
#include "vesk/host/net/socket_handles.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "vesk/core/error.h"

namespace vesk {

namespace {

// Upper bound of one recv, and the size of the stack chunk in receive.
constexpr size_t kRecvChunk = 4096;

// For example "socket read error (err 104)".
VeskError errno_error(const char* what, int err) {
    return VeskError(std::string(what) + " (err " + std::to_string(err) + ")");
}

}  // namespace

// The caller gives up ownership of fd; if the handle cannot be allocated, the descriptor is closed
// here so it does not leak.
std::shared_ptr<IOHandle> adopt_client_socket(int fd) {
    try {
        return std::make_shared<ClientSocketHandle>(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
}

// ---- client -----------------------------------------------------------

ClientSocketHandle::~ClientSocketHandle() {
    if (sock != -1) ::close(sock);
}

// Setting sock to -1 keeps the destructor and a second close from closing the number again, which
// may by then belong to another descriptor.
void ClientSocketHandle::close() {
    if (sock == -1) return;
    ::close(sock);
    sock = -1;
}

// One successful recv per call, possibly fewer than want bytes, so callers loop. A zero result
// sets eof so later reads stop asking the socket.
bool ClientSocketHandle::receive(size_t want, const char* error_text) {
    char chunk[kRecvChunk];
    for (;;) {
        const ssize_t got = ::recv(sock, chunk, std::min(want, kRecvChunk), 0);
        if (got > 0) {
            buffer.append(chunk, static_cast<size_t>(got));
            return true;
        }
        if (got == 0) {
            eof = true;
            return false;
        }
        if (errno != EINTR) throw errno_error(error_text, errno);
    }
}

std::optional<std::string> ClientSocketHandle::readl() {
    if (sock == -1 && buffer.empty()) return std::nullopt;
    // Each search resumes where the last one stopped, so bytes are scanned once however many
    // chunks arrive.
    size_t scanned = 0;  // bytes already known to hold no LF
    for (;;) {
        const size_t lf = buffer.find('\n', scanned);
        if (lf != std::string::npos) {
            size_t len = lf;
            // "abc\r\n" gives "abc"; a CR anywhere else stays in the line.
            if (len > 0 && buffer[len - 1] == '\r') --len;
            std::string line = buffer.substr(0, len);
            buffer.erase(0, lf + 1);
            return line;
        }
        scanned = buffer.size();
        // At end of stream or after close, leftover bytes without an LF become the final line:
        // "tail" is returned once, then nullopt.
        if (eof || sock == -1) break;
        // The result is not needed here: the eof flag is checked at the top of the next pass.
        receive(kRecvChunk, "socket read error");
    }
    if (buffer.empty()) return std::nullopt;
    std::string last;
    last.swap(buffer);
    return last;
}

// Delivers the next line as bytes, its terminator removed.
std::vector<uint8_t> ClientSocketHandle::read() {
    std::optional<std::string> line = readl();
    if (!line) return {};
    return std::vector<uint8_t>(line->begin(), line->end());
}

std::vector<uint8_t> ClientSocketHandle::readn(size_t n) {
    // A zero count returns at once without touching the socket.
    if (n == 0 || (sock == -1 && buffer.empty())) return {};
    while (buffer.size() < n && !eof && sock != -1) receive(n - buffer.size(), "socket readn error");
    const size_t take = std::min(n, buffer.size());
    std::vector<uint8_t> out(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(take));
    buffer.erase(0, take);
    return out;
}

// send may take part of the data, so the loop continues until every byte is sent, retrying only
// EINTR.
size_t ClientSocketHandle::write(const uint8_t* data, size_t len) {
    if (sock == -1) throw VeskError("write on closed socket");
    size_t sent = 0;
    while (sent < len) {
        const ssize_t n = ::send(sock, data + sent, len - sent, 0);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n == 0) {
            throw VeskError("socket closed during write");
        } else if (errno != EINTR) {
            throw errno_error("socket write error", errno);
        }
    }
    return len;
}

std::shared_ptr<IOHandle> ClientSocketHandle::accept() {
    throw VeskError("client socket is not a server listener");
}

// ---- listener ---------------------------------------------------------

ServerSocketHandle::~ServerSocketHandle() {
    if (sock != -1) ::close(sock);
}

void ServerSocketHandle::close() {
    if (sock == -1) return;
    ::close(sock);
    sock = -1;
}

std::vector<uint8_t> ServerSocketHandle::read() {
    throw VeskError("cannot read bytes directly from server socket (use accept/read)");
}

std::optional<std::string> ServerSocketHandle::readl() {
    throw VeskError("cannot read lines directly from server socket");
}

std::vector<uint8_t> ServerSocketHandle::readn(size_t) {
    throw VeskError("cannot read bytes directly from server socket");
}

size_t ServerSocketHandle::write(const uint8_t*, size_t) {
    throw VeskError("cannot write directly to server socket");
}

// EINTR is retried; every other failure throws with its errno, and the new descriptor goes
// straight to adopt_client_socket.
std::shared_ptr<IOHandle> ServerSocketHandle::accept() {
    if (sock == -1) throw VeskError("accept on closed server socket");
    for (;;) {
        const int fd = ::accept(sock, nullptr, nullptr);
        if (fd != -1) return adopt_client_socket(fd);
        if (errno != EINTR) throw errno_error("accept error", errno);
    }
}

}  // namespace vesk
