// The ringing side of the daemon: due alarms, the popup process and its
// answer, snoozing.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "veyla/daemon/daemon.h"
#include "veyla/daemon/notification.h"
#include "veyla/daemon/process_util.h"
#include "veyla/daemon/sounds.h"
#include "veyla/daemon/wall_clock.h"
#include "veyla/lib/text.h"

namespace veyla {
namespace {

constexpr int32_t kDueWindow = 120;

bool digits_only_text(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Non-blocking check whether the child has ended (reaped or not ours).
bool child_ended(int pid, int* status) {
    int st = 0;
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) {
        if (status) *status = st;
        return true;
    }
    return r < 0 && errno != EINTR;
}

}  // namespace

void AlarmDaemon::on_timer() {
    const int64_t now = wall_clock_seconds();
    last_due_check = now;
    if (ringing && ring_deadline > 0 && now >= ring_deadline) stop_ring_quietly();
    std::vector<Occurrence> due = collect_due_occurrences(state, events, config, now, kDueWindow);
    if (!due.empty()) start_ringing(due.back());
}

void AlarmDaemon::stop_ring_quietly() {
    player.stop();
    stop_notification(true);
    ringing = false;
    ring_deadline = -1;
}

void AlarmDaemon::start_ringing(const Occurrence& occurrence) {
    ringing = true;
    ringing_occurrence = occurrence;
    ring_deadline = wall_clock_seconds() + config.alarm_timeout_sec;
    const std::string sound = resolve_alarm_sound(occurrence.event.sound, config);
    if (!sound.empty()) {
        player.play(sound, config.sound_loop, config.sound_volume);
    } else {
        player.stop();
    }
    show_alarm_notification(occurrence);
    save_fired_state(state, "");
}

void AlarmDaemon::end_popup_process() {
    if (notify_fd != -1) {
        close(notify_fd);
        notify_fd = -1;
    }
    if (notify_pid > 0) {
        kill(notify_pid, SIGTERM);
        bool gone = false;
        for (int i = 0; i < 8 && !gone; ++i) {
            gone = child_ended(notify_pid, nullptr);
            if (!gone) sleep_ms(5);
        }
        if (!gone) {
            kill(notify_pid, SIGKILL);
            wait_child_blocking(notify_pid);
        }
        notify_pid = -1;
    }
}

void AlarmDaemon::stop_notification(bool close_popup) {
    end_popup_process();
    std::string tool;
    if (close_popup && !notify_id.empty() && find_in_path("dunstify", tool)) {
        spawn_detached({tool, "-C", notify_id});
    }
    notify_id.clear();
    notify_output.clear();
}

void AlarmDaemon::show_alarm_notification(const Occurrence& occurrence) {
    end_popup_process();
    notify_id.clear();
    notify_output.clear();
    std::string tool;
    if (!config.use_dunstify || !find_in_path("dunstify", tool)) return;
    int fds[2];
    if (pipe(fds) != 0) return;

    std::vector<std::string> args = alarm_popup_argv(occurrence, config);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (child == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        if (fds[1] >= 3) close(fds[1]);
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, 0);
            dup2(null_fd, 2);
            if (null_fd >= 3) close(null_fd);
        }
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    set_nonblock_cloexec(fds[0]);
    notify_fd = fds[0];
    notify_pid = child;
}

void AlarmDaemon::on_notify_output() {
    if (notify_fd == -1) return;
    bool finished = false;
    char buf[256];
    for (;;) {
        ssize_t n = read(notify_fd, buf, sizeof buf);
        if (n > 0) {
            notify_output.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        finished = n == 0 || errno != EAGAIN;
        break;
    }
    const size_t newline = notify_output.find('\n');
    if (newline != std::string::npos && notify_id.empty()) {
        std::string first = trim_spaces(std::string_view(notify_output).substr(0, newline));
        if (digits_only_text(first)) notify_id = first;
    }
    if (!finished) return;

    int status = 0;
    if (notify_pid > 0) {
        // A tool that closed its output may still be running; the loop must
        // never block on it. Give it a moment to exit, then end it.
        int raw = 0;
        bool ended = false;
        for (int i = 0; i < 8 && !ended; ++i) {
            ended = child_ended(notify_pid, &raw);
            if (!ended) sleep_ms(5);
        }
        if (ended) {
            status = WIFSIGNALED(raw) ? 1 : WEXITSTATUS(raw);
            notify_pid = -1;
        } else {
            end_popup_process();
            status = 1;
        }
    }
    if (notify_fd != -1) {
        close(notify_fd);
        notify_fd = -1;
    }
    std::string action;
    if (newline != std::string::npos) action = trim_spaces(std::string_view(notify_output).substr(newline + 1));
    notify_output.clear();
    notify_id.clear();
    if (status != 0 || action.empty()) return;

    if (action == "snooze") {
        snooze(config.snooze_min);
        return;
    }
    player.stop();
    end_popup_process();
    notify_id.clear();
    notify_output.clear();
    ring_deadline = -1;
    ringing = false;
    if (action == "open") {
        const std::string organizer = find_organizer();
        if (!organizer.empty()) spawn_detached({organizer});
    }
}

void AlarmDaemon::snooze(int minutes) {
    if (!ringing) return;
    int m = minutes >= 1 ? minutes : (config.snooze_min >= 1 ? config.snooze_min : 1);
    if (m > 120) m = 120;
    const Occurrence copy = ringing_occurrence;
    stop_ring_quietly();
    state.add_snooze(copy.event, wall_clock_seconds() + 60LL * m, copy.occurrence_time, copy.year,
                     copy.month, copy.day, m);
    save_fired_state(state, "");
    std::string tool;
    if (config.use_dunstify && find_in_path("dunstify", tool)) spawn_detached(snooze_notice_argv(tool, copy.event, m));
    rearm_timer();
}

}  // namespace veyla
