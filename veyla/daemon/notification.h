// What the alarm popup needs from the system: the icon, the organizer
// program for the Open action, and the texts and argument vectors of the
// popup and the snooze notice.
#ifndef VEYLA_DAEMON_NOTIFICATION_H
#define VEYLA_DAEMON_NOTIFICATION_H

#include <string>
#include <vector>

#include "veyla/daemon/occurrence.h"
#include "veyla/lib/config.h"

namespace veyla {

// The first icon candidate that is a regular file, else "".
std::string find_app_icon();
// The organizer program started by the Open action, "" when none.
std::string find_organizer();

// Argument vector of the alarm popup; argv[0] is "dunstify".
std::vector<std::string> alarm_popup_argv(const Occurrence& occurrence, const Config& config);
// Argument vector of the snooze notice; argv[0] is the tool's path.
std::vector<std::string> snooze_notice_argv(const std::string& tool_path, const Event& event, int minutes);

}  // namespace veyla

#endif
