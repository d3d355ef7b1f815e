// Opening TCP connections and listeners by host name and port, and the rule
// for port arguments of the socket words.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vesk/host/handles/io_handle.h"
#include "vesk/core/value.h"

namespace vesk {

// An integer, or a string holding a number, in 0..65535.
uint16_t port_arg(const Value& v);

// Tries every address the resolver gives, in order; a ClientSocketHandle.
std::shared_ptr<IOHandle> tcp_connect(const std::string& host, uint16_t port);

// Binds and listens on the first address that allows it (backlog 128); an
// empty host means the wildcard address. A ServerSocketHandle.
std::shared_ptr<IOHandle> tcp_listen(const std::string& host, uint16_t port);

}  // namespace vesk
