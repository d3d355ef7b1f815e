// The client side of the control socket: one request per connection.
#ifndef VEYLA_DAEMON_CONTROL_CLIENT_H
#define VEYLA_DAEMON_CONTROL_CLIENT_H

#include <string>

#include "veyla/daemon/protocol.h"

namespace veyla {

// An empty socket path means the daemon's socket in the runtime directory.
// True when the request was sent in full; `reply` (may be null) then holds
// everything received.
bool send_command(const std::string& request, std::string* reply, int timeout_ms, const std::string& path);
// send_command of a command's line with the command's own time-out.
bool send_request(Command command, std::string_view argument, std::string* reply, const std::string& path);
bool query_status(StatusInfo& info, const std::string& path);
bool daemon_running(int* pid, const std::string& path);
// No daemon of ours listens at the path. One that is alive but does not
// accept is not gone: the kernel queues connections for it until its
// backlog is full, and then a connection times out instead of being
// refused.
bool daemon_gone(const std::string& path);
// True when the daemon is gone at the end.
bool stop_daemon(int wait_ms, const std::string& path);
std::string find_daemon_binary();
bool ensure_daemon_running(std::string* error, const std::string& path);

}  // namespace veyla

#endif
