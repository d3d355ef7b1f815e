// The ringing side of the daemon: due alarms, the popup process and its
// answer, snoozing.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "base/process.h"
#include "veyla/daemon/daemon.h"
#include "veyla/daemon/notification.h"
#include "veyla/daemon/process_util.h"
#include "veyla/daemon/sounds.h"
#include "veyla/daemon/wall_clock.h"
#include "veyla/lib/paths.h"
#include "veyla/lib/text.h"

namespace veyla {
namespace {

constexpr int32_t kDueWindow = 120;
// The popup's output is its id line and its action line; more than this is
// left unread, so a tool that prints without end costs neither memory nor
// time.
constexpr size_t kNotifyOutputKeep = 4096;

bool digits_only_text(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A descriptor that becomes readable when the child exits, or -1 where the
// system has none (the loop then checks the child on its turns).
int open_exit_watch(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

}  // namespace

void AlarmDaemon::on_timer() {
    const int64_t now = wall_clock_seconds();
    last_due_check = now;
    if (ringing && ring_deadline > 0 && now >= ring_deadline) stop_ring_quietly();
    const bool fell_due = !collect_due_occurrences(state, events, config, now, kDueWindow).empty();
    // What fell due is on file at once, ringing or waiting: a restart
    // neither loses it nor rings it twice.
    if (!ring_next_waiting() && fell_due) save_state();
}

bool AlarmDaemon::ring_next_waiting() {
    if (ringing || state.waiting.empty()) return false;
    const Occurrence next = std::move(state.waiting.front());
    state.waiting.erase(state.waiting.begin());
    start_ringing(next);
    return true;
}

void AlarmDaemon::end_ring() {
    stop_ring_quietly();
    ring_next_waiting();
    rearm_timer();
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
    ringing_test_alarm = false;
    ring_deadline = wall_clock_seconds() + config.alarm_timeout_sec;
    std::string write_error;
    const std::string sound = resolve_alarm_sound(occurrence.event.sound, config, &write_error);
    // Without its sound the alarm still rings: the popup shows.
    if (!write_error.empty()) {
        write_failures.failed(sound, failure_line("cannot write sound file", sound, write_error.c_str()));
    } else if (!sound.empty()) {
        write_failures.succeeded(sound);
    }
    if (!sound.empty()) {
        player.play(sound, config.sound_loop, config.sound_volume);
    } else {
        player.stop();
    }
    show_alarm_notification(occurrence);
    save_state();
}

void AlarmDaemon::save_state() {
    const std::string path = fired_state_path();
    std::string why;
    if (save_fired_state(state, path, &why)) {
        write_failures.succeeded(path);
    } else {
        write_failures.failed(path, failure_line("cannot write state file", path, why.c_str()));
    }
}

void AlarmDaemon::end_popup_process() {
    notify_fd.reset();
    notify_unread_fd.reset();
    if (notify_pid > 0) {
        kill(notify_pid, SIGTERM);
        bool gone = false;
        for (int i = 0; i < 8 && !gone; ++i) {
            gone = base::child_ended(notify_pid, nullptr);
            if (!gone) sleep_ms(5);
        }
        if (!gone) {
            kill(notify_pid, SIGKILL);
            base::wait_child(notify_pid);
        }
        notify_pid = -1;
    }
    notify_exit_fd.reset();
}

int AlarmDaemon::notify_watch_fd() const { return notify_fd.valid() ? notify_fd.get() : notify_exit_fd.get(); }

bool AlarmDaemon::notify_exit_unwatched() const { return !notify_fd.valid() && !notify_exit_fd.valid() && notify_pid > 0; }

void AlarmDaemon::stop_notification(bool close_popup) {
    end_popup_process();
    std::string tool;
    if (close_popup && !notify_id.empty() && find_in_path("dunstify", tool)) {
        base::spawn_detached({tool, "-C", notify_id});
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

    const pid_t daemon = getpid();
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (child == 0) {
        // The popup's answer is for this daemon only.
        base::end_with_parent(daemon, SIGKILL);
        base::reset_signals_in_child();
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
    notify_fd.reset(fds[0]);
    notify_pid = child;
    notify_exit_fd.reset(open_exit_watch(child));
}

void AlarmDaemon::on_notify_output() {
    if (notify_fd.valid()) {
        if (!read_notify_output()) return;
        notify_fd.reset();
    }
    int status = 0;
    if (notify_pid > 0) {
        // The tool may close its output well before it exits; its answer
        // counts once its exit is known, which the loop learns without
        // blocking (from the exit watch, or on its following turns).
        int raw = 0;
        if (!base::child_ended(notify_pid, &raw)) return;
        status = WIFSIGNALED(raw) ? 1 : WEXITSTATUS(raw);
        notify_pid = -1;
    }
    notify_exit_fd.reset();
    notify_unread_fd.reset();
    std::string action;
    const size_t newline = notify_output.find('\n');
    if (newline != std::string::npos) action = trim_spaces(std::string_view(notify_output).substr(newline + 1));
    notify_output.clear();
    notify_id.clear();
    if (status != 0 || action.empty()) return;

    if (action == "snooze") {
        snooze(config.snooze_min);
        return;
    }
    end_ring();
    if (action == "open") {
        const std::string organizer = find_organizer();
        if (!organizer.empty()) base::spawn_detached({organizer});
    }
}

bool AlarmDaemon::read_notify_output() {
    char buf[256];
    while (notify_output.size() < kNotifyOutputKeep) {
        const size_t room = std::min(sizeof buf, kNotifyOutputKeep - notify_output.size());
        ssize_t n = read(notify_fd.get(), buf, room);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0 || errno != EAGAIN;
        notify_output.append(buf, static_cast<size_t>(n));
        const size_t newline = notify_id.empty() ? notify_output.find('\n') : std::string::npos;
        if (newline != std::string::npos) {
            std::string first = trim_spaces(std::string_view(notify_output).substr(0, newline));
            if (digits_only_text(first)) notify_id = first;
        }
    }
    // Held open, not closed: a tool still printing waits on the full pipe
    // instead of dying of it, and its exit still decides.
    notify_unread_fd = std::move(notify_fd);
    return true;
}

void AlarmDaemon::snooze(int minutes) {
    if (!ringing) return;
    int m = minutes >= 1 ? minutes : (config.snooze_min >= 1 ? config.snooze_min : 1);
    if (m > 120) m = 120;
    const Occurrence copy = ringing_occurrence;
    stop_ring_quietly();
    state.add_snooze(copy.event, wall_clock_seconds() + 60LL * m, copy.occurrence_time, copy.year,
                     copy.month, copy.day, m);
    // No notice when the next alarm rings at once: its popup takes the
    // screen, and a notice arriving after it would take the popup's place.
    if (!ring_next_waiting()) {
        save_state();
        std::string tool;
        if (config.use_dunstify && find_in_path("dunstify", tool)) {
            base::spawn_detached(snooze_notice_argv(tool, copy.event, m));
        }
    }
    rearm_timer();
}

}  // namespace veyla
