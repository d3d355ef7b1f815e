// The client side of the control socket: one request per connection.
#ifndef VEYLA_DAEMON_CONTROL_CLIENT_H
#define VEYLA_DAEMON_CONTROL_CLIENT_H

#include <cstdint>
#include <string>

namespace veyla {

struct StatusInfo {
    bool answered = false;
    int pid = -1;
    bool ringing = false;
    std::string ringing_uid;
    std::string ringing_summary;
    std::string ringing_time;
    int64_t next_fire_epoch = -1;
    std::string next_summary;
    int armed_count = 0;
    int snoozed_count = 0;
    int default_reminder_min = 10;
};

// An empty socket path means the daemon's socket in the runtime directory.
// True when the request was sent in full; `reply` (may be null) then holds
// everything received.
bool send_command(const std::string& request, std::string* reply, int timeout_ms, const std::string& path);
// Fills `info` from the key=value lines of a STATUS reply.
void parse_status_reply(const std::string& reply, StatusInfo& info);
bool query_status(StatusInfo& info, const std::string& path);
bool daemon_running(int* pid, const std::string& path);
// True when the daemon is gone at the end.
bool stop_daemon(int wait_ms, const std::string& path);
std::string find_daemon_binary();
bool ensure_daemon_running(std::string* error, const std::string& path);

}  // namespace veyla

#endif
