// The two TCP handle classes: a connected stream socket that delivers lines
// and byte counts through a read-ahead buffer, and a listening socket whose
// only stream operation is accept. Blocking sockets, no time-outs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vesk/host/handles/io_handle.h"

namespace vesk {

class ClientSocketHandle : public IOHandle {
public:
    explicit ClientSocketHandle(int fd) : sock(fd) {}
    ~ClientSocketHandle() override;
    ClientSocketHandle(const ClientSocketHandle&) = delete;
    ClientSocketHandle& operator=(const ClientSocketHandle&) = delete;

    std::vector<uint8_t> read() override;
    std::optional<std::string> readl() override;
    std::vector<uint8_t> readn(size_t n) override;
    size_t write(const uint8_t* data, size_t len) override;
    std::shared_ptr<IOHandle> accept() override;
    bool is_closed() override { return sock == -1; }
    int fileno() override { return sock; }
    void close() override;

private:
    // One recv of at most want bytes into the buffer; false at the end of
    // the stream. error_text names the failing operation in the message.
    bool receive(size_t want, const char* error_text);

    int sock;
    std::string buffer;  // received, not yet delivered; survives close
    bool eof = false;
};

class ServerSocketHandle : public IOHandle {
public:
    explicit ServerSocketHandle(int fd) : sock(fd) {}
    ~ServerSocketHandle() override;
    ServerSocketHandle(const ServerSocketHandle&) = delete;
    ServerSocketHandle& operator=(const ServerSocketHandle&) = delete;

    std::vector<uint8_t> read() override;
    std::optional<std::string> readl() override;
    std::vector<uint8_t> readn(size_t n) override;
    size_t write(const uint8_t* data, size_t len) override;
    std::shared_ptr<IOHandle> accept() override;
    bool is_server() override { return true; }
    bool is_closed() override { return sock == -1; }
    int fileno() override { return sock; }
    void close() override;

private:
    int sock;
};

// Hands a connected descriptor to a new client handle; the descriptor is
// closed if the handle cannot be made.
std::shared_ptr<IOHandle> adopt_client_socket(int fd);

}  // namespace vesk
