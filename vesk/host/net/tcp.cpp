// Resolving, connecting and listening. Each resolver result is tried in turn
// and the errno of the last attempt goes into the message when none works.
#include "vesk/host/net/tcp.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/unique_fd.h"
#include "vesk/core/error.h"
#include "vesk/host/net/socket_handles.h"
#include "vesk/core/reader.h"

namespace vesk {

namespace {

struct AddrInfoFree {
    void operator()(addrinfo* a) const { freeaddrinfo(a); }
};
using AddrList = std::unique_ptr<addrinfo, AddrInfoFree>;

uint16_t checked_port(int64_t n) {
    if (static_cast<uint64_t>(n) >= 65536) throw VeskError("port out of range");
    return static_cast<uint16_t>(n);
}

// The resolver's address list for host (the wildcard address when passive
// and host is empty); a result of 0 without any address is a failure too.
AddrList resolve(const std::string& host, uint16_t port, bool passive, const char* message_start) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = passive ? AI_PASSIVE : 0;
    const char* node = passive && host.empty() ? nullptr : host.c_str();
    const std::string service = std::to_string(port);
    addrinfo* found = nullptr;
    // A host holding a NUL would be resolved as its text before the NUL,
    // which is another host; it resolves to nothing instead.
    const int rc = host.find('\0') != std::string::npos ? EAI_NONAME : getaddrinfo(node, service.c_str(), &hints, &found);
    AddrList list(rc == 0 ? found : nullptr);
    if (rc != 0 || !list) throw VeskError(message_start + host + "': " + gai_strerror(rc));
    return list;
}

// A connect cut short by a signal goes on in the background; wait for it to
// finish and take its outcome instead of giving up on a live attempt.
int finish_interrupted_connect(int fd) {
    pollfd p{fd, POLLOUT, 0};
    for (;;) {
        const int rc = ::poll(&p, 1, -1);
        if (rc > 0) break;
        if (rc < 0 && errno != EINTR) return errno;
    }
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
}

// A socket for the first address in list that attempt (socket, address:
// 0 or an errno) gets working; when none does, failure + ":port" and the
// last errno.
template <class Attempt>
base::UniqueFd first_working(const AddrList& list, const std::string& failure, uint16_t port, Attempt attempt) {
    int last_error = 0;
    for (const addrinfo* a = list.get(); a; a = a->ai_next) {
        base::UniqueFd fd(::socket(a->ai_family, a->ai_socktype, a->ai_protocol));
        const int err = fd ? attempt(fd.get(), *a) : errno;
        if (err == 0) return fd;
        last_error = err;
    }
    throw VeskError(failure + ":" + std::to_string(port) + " (err " + std::to_string(last_error) + ")");
}

}  // namespace

uint16_t port_arg(const Value& v) {
    switch (v.kind()) {
    case Value::Int:
        return checked_port(expect_int(v, "port"));
    case Value::String: {
        const std::optional<Value> number = parse_number(get<std::string>(v));
        if (!number) throw VeskError("invalid port");
        return checked_port(expect_int(*number, "port"));
    }
    default:
        throw VeskError("invalid port");
    }
}

std::shared_ptr<IOHandle> tcp_connect(const std::string& host, uint16_t port) {
    const AddrList list = resolve(host, port, false, "failed to resolve host '");
    base::UniqueFd fd = first_working(list, "cannot connect to " + host, port, [](int fd, const addrinfo& a) {
        int err = ::connect(fd, a.ai_addr, a.ai_addrlen) == 0 ? 0 : errno;
        if (err == EINTR) err = finish_interrupted_connect(fd);
        return err;
    });
    return adopt_client_socket(fd.release());
}

std::shared_ptr<IOHandle> tcp_listen(const std::string& host, uint16_t port) {
    const AddrList list = resolve(host, port, true, "failed to resolve bind address '");
    base::UniqueFd fd = first_working(list, "cannot bind TCP " + host, port, [](int fd, const addrinfo& a) {
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        return ::bind(fd, a.ai_addr, a.ai_addrlen) == 0 && ::listen(fd, 128) == 0 ? 0 : errno;
    });
    const int listening = fd.release();
    try {
        return std::make_shared<ServerSocketHandle>(listening);
    } catch (...) {
        ::close(listening);
        throw;
    }
}

}  // namespace vesk
