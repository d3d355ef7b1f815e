/*
 * Maps the command table to and from the text that crosses the socket. The daemon turns each
 * received line into a Request, and the client builds its line from the same table. The status
 * reply is written and read as key=value lines. A command missing from the table resolves to a
 * fallback entry whose reply is the unknown-command error.
 */
#include "veyla/daemon/protocol.h"

#include "base/text.h"
#include "veyla/lib/text.h"

namespace veyla {
namespace {

// Fallback for Command::Unknown and any command not listed in kCommands; its empty name makes
// request_line produce an empty line.
constexpr CommandInfo kUnknownInfo = {Command::Unknown, "", kUnknownReply, 800};

}  // namespace

const CommandInfo& command_info(Command command) {
    for (const CommandInfo& info : kCommands) {
        if (info.command == command) return info;
    }
    return kUnknownInfo;
}

Request parse_request(std::string_view received) {
    // Upper-casing first lets "ping" or "Snooze 5" match; a bare "SNOOZE" matches the table entry
    // exactly and keeps minutes at 0.
    const std::string text = to_upper(base::trim(received));
    Request request;
    for (const CommandInfo& info : kCommands) {
        if (text == info.name) {
            request.command = info.command;
            return request;
        }
    }
    const std::string_view snooze_with = "SNOOZE ";
    // Requires text after the space: "SNOOZE 5" gives 5 minutes, while "SNOOZE 0", "SNOOZE -3" or
    // "SNOOZE X" give 0.
    if (text.size() > snooze_with.size() && std::string_view(text).substr(0, snooze_with.size()) == snooze_with) {
        request.command = Command::Snooze;
        const int n = leading_int(std::string_view(text).substr(snooze_with.size()));
        request.minutes = n >= 1 ? n : 0;
    }
    return request;
}

std::string request_line(Command command, std::string_view argument) {
    std::string line = command_info(command).name;
    // Only a snooze carries an argument; any argument given with another command is dropped.
    if (command == Command::Snooze && !argument.empty()) {
        line += ' ';
        line += argument;
    }
    return line;
}

std::string write_status_reply(const StatusInfo& info) {
    std::string out;
    const auto line = [&out](const char* key, const std::string& value) {
        out += key;
        out += '=';
        // single_line keeps a summary that holds a line feed from starting a line the reader would
        // take as another key.
        out += single_line(value);
        out += '\n';
    };
    line("pid", std::to_string(info.pid));
    line("ringing", info.ringing ? "1" : "0");
    line("ringing_uid", info.ringing_uid);
    line("ringing_summary", info.ringing_summary);
    line("ringing_time", info.ringing_time);
    line("default_reminder_min", std::to_string(info.default_reminder_min));
    line("armed_count", std::to_string(info.armed_count));
    line("snoozed_count", std::to_string(info.snoozed_count));
    line("next_fire_epoch", std::to_string(info.next_fire_epoch));
    line("next_summary", info.next_summary);
    return out;
}

void read_status_reply(const std::string& reply, StatusInfo& info) {
    for (std::string& line : split_fields(reply, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        // The value is everything after the first '=', so "next_summary=a=b" reads as "a=b".
        if (line.empty() || eq == std::string::npos) continue;
        const std::string_view key = std::string_view(line).substr(0, eq);
        std::string value = line.substr(eq + 1);
        if (key == "pid") {
            info.pid = leading_int(value);
        } else if (key == "ringing") {
            info.ringing = leading_int(value) != 0;
        } else if (key == "ringing_uid") {
            info.ringing_uid = std::move(value);
        } else if (key == "ringing_summary") {
            info.ringing_summary = std::move(value);
        } else if (key == "ringing_time") {
            info.ringing_time = std::move(value);
        } else if (key == "next_fire_epoch") {
            info.next_fire_epoch = leading_int64(value);
        } else if (key == "next_summary") {
            info.next_summary = std::move(value);
        } else if (key == "armed_count") {
            info.armed_count = leading_int(value);
        } else if (key == "snoozed_count") {
            info.snoozed_count = leading_int(value);
        } else if (key == "default_reminder_min") {
            info.default_reminder_min = leading_int(value);
        }
    }
}

}  // namespace veyla
