// The control protocol of veylad.sock, shared by the daemon and its client:
// the requests with their replies and client time-outs, and the key=value
// lines of the status reply.
#ifndef VEYLA_DAEMON_PROTOCOL_H
#define VEYLA_DAEMON_PROTOCOL_H

#include <cstdint>
#include <string>
#include <string_view>

namespace veyla {

enum class Command { Ping, Status, Reload, Snooze, Dismiss, TestAlarm, Quit, Unknown };

struct CommandInfo {
    Command command;
    // The request line without its line feed.
    const char* name;
    // The daemon's reply; the status reply is built apart.
    const char* reply;
    // How long the client waits on each send and each receive.
    int client_timeout_ms;
};

inline constexpr CommandInfo kCommands[] = {
    {Command::Ping, "PING", "PONG\n", 100},
    {Command::Status, "STATUS", "", 600},
    {Command::Reload, "RELOAD", "OK RELOADED\n", 800},
    {Command::Snooze, "SNOOZE", "OK SNOOZED\n", 800},
    {Command::Dismiss, "DISMISS", "OK DISMISSED\n", 800},
    {Command::TestAlarm, "TEST_ALARM", "OK TEST_ALARM\n", 800},
    {Command::Quit, "QUIT", "OK BYE\n", 400},
};
inline constexpr const char* kUnknownReply = "ERR UNKNOWN_CMD\n";

const CommandInfo& command_info(Command command);

struct Request {
    Command command = Command::Unknown;
    // SNOOZE only: the minutes asked for, 0 when none were (or fewer than 1).
    int minutes = 0;
};

// Reads what one receive brought: trimmed, upper-cased, matched exactly;
// "SNOOZE " followed by text carries the minutes as atoi reads them.
Request parse_request(std::string_view received);

// The client's line for a command; a snooze argument is sent as typed.
std::string request_line(Command command, std::string_view argument = {});

// What the status reply carries, and what the client makes of it.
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

// Ten key=value lines; texts are put on one line each.
std::string write_status_reply(const StatusInfo& info);
// Fills `info` from the lines of a reply (LF or CR LF); unknown keys are
// ignored, a later line wins, missing keys keep what `info` held.
void read_status_reply(const std::string& reply, StatusInfo& info);

}  // namespace veyla

#endif
