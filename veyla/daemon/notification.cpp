/*
 * Builds what the alarm popup and the snooze notice need: the icon path, the organizer program,
 * the title and body texts, and the full argument vectors for the notification tool. The lookups
 * probe the file system in a fixed order: first near the running executable, then a relative path,
 * then system locations mapped through system_path. Both argument vectors carry the same stack-tag
 * hint and end with "--" followed by the title and the body.
 */
#include "veyla/daemon/notification.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/exe_dir.h"
#include "veyla/daemon/process_util.h"
#include "veyla/daemon/system_root.h"
#include "veyla/daemon/text_format.h"
#include "veyla/lib/date.h"
#include "veyla/lib/i18n.h"
#include "veyla/lib/label_format.h"

namespace veyla {
namespace {

// Passed as a hint: every dunstify since 2018 knows it, while the
// "--stack-tag" shorthand is refused by older ones (Debian 12's among them).
const char kHintOption[] = "-h";
const char kStackTagHint[] = "string:x-dunst-stack-tag:veyla-alarm";

std::string alarm_title(const Event& e) {
    // All-day events show the translated All Day text in place of a start time.
    std::string when = e.all_day ? tr("All Day") : format_hhmm(e.start_hour, e.start_minute);
    return format_message(127, tr("Veyla Reminder (%s)"), when.c_str());
}

std::string alarm_body(const Occurrence& o) {
    const Event& e = o.event;
    std::string body = e.summary.empty() ? tr("Calendar Event") : e.summary;
    // At most one extra line is added. A snoozed alarm shows its tag even when it has a lead;
    // otherwise lead 10 adds "Starts in 10 min", and lead 0 adds "Starting now" only when the
    // event has its own summary.
    if (o.snoozed) {
        body += std::string(" [") + tr("Snoozed") + "]";
    } else if (o.lead_minutes > 0) {
        body += '\n';
        body += format_label(tr("Starts in %d min"), o.lead_minutes);
    } else if (o.lead_minutes == 0 && !e.summary.empty()) {
        body += std::string("\n") + tr("Starting now");
    }
    if (!e.location.empty()) body += std::string("\n") + tr("At:") + " " + e.location;
    return body;
}

}  // namespace

// Candidates are tried in order and the first regular file wins. A directory is skipped, and so is
// a broken link, because stat follows links.
std::string find_app_icon() {
    std::vector<std::string> candidates;
    const std::string exe = base::exe_dir();
    if (!exe.empty()) {
        candidates.push_back(exe + "/../share/icons/hicolor/256x256/apps/veyla.png");
        candidates.push_back(exe + "/../data/veyla.png");
    }
    // This path is relative, so it resolves against the current working directory.
    candidates.push_back("data/veyla.png");
    candidates.push_back(system_path("/usr/local/share/icons/hicolor/256x256/apps/veyla.png"));
    candidates.push_back(system_path("/usr/share/icons/hicolor/256x256/apps/veyla.png"));
    for (const std::string& c : candidates) {
        struct stat st;
        if (stat(c.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return c;
    }
    return "";
}

std::string find_organizer() {
    const std::string exe = base::exe_dir();
    // access checks execute permission for the real user. The copy beside this executable is
    // preferred, then the system one, then a search of PATH.
    if (!exe.empty() && access((exe + "/veyla").c_str(), X_OK) == 0) return exe + "/veyla";
    const std::string system = system_path("/usr/bin") + "/veyla";
    if (access(system.c_str(), X_OK) == 0) return system;
    std::string found;
    if (find_in_path("veyla", found)) return found;
    return "";
}

std::vector<std::string> alarm_popup_argv(const Occurrence& o, const Config& config) {
    // The timeout is never below five seconds: a configured 3 becomes 5000 ms, while 30 becomes
    // 30000 ms.
    const int timeout_ms = std::max(config.alarm_timeout_sec, 5) * 1000;
    // "--" ends the options: a summary such as "-30% sale" stays a text.
    return {"dunstify",
            "-a",
            "Veyla",
            "-u",
            "critical",
            "-i",
            find_app_icon(),
            "-t",
            std::to_string(timeout_ms),
            kHintOption,
            kStackTagHint,
            "-p",
            "-A",
            std::string("dismiss,") + tr("Dismiss"),
            "-A",
            "snooze," + format_label(tr("Snooze %dm"), config.snooze_min),
            "-A",
            std::string("open,") + tr("Open Veyla"),
            "--",
            alarm_title(o.event),
            alarm_body(o)};
}

std::vector<std::string> snooze_notice_argv(const std::string& tool_path, const Event& event, int minutes) {
    const std::string title = format_message(95, tr("Alarm Snoozed (%dm)"), minutes);
    const std::string body = event.summary.empty() ? std::string(tr("Reminder snoozed")) : event.summary;
    // The notice uses low urgency and a fixed 4000 ms timeout, and it offers no actions.
    return {tool_path, "-a", "Veyla", "-u", "low", "-i", find_app_icon(), "-t", "4000", kHintOption, kStackTagHint,
            "--",      title, body};
}

}  // namespace veyla
