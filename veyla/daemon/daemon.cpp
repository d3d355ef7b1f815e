// The daemon's life: start-up in named steps, each telling why it failed;
// the poll loop over the self-pipe, the control socket, the timer, the file
// watches and the popup; the control requests; and the clean shutdown.
// What a ring does is in ringing.cpp.
#include "veyla/daemon/daemon.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "base/io.h"
#include "base/sigpipe.h"
#include "veyla/daemon/pid_lock.h"
#include "veyla/daemon/process_util.h"
#include "veyla/daemon/protocol.h"
#include "veyla/daemon/text_format.h"
#include "veyla/daemon/wall_clock.h"
#include "veyla/lib/date.h"
#include "veyla/lib/event_list.h"
#include "veyla/lib/files.h"
#include "veyla/lib/i18n.h"
#include "veyla/lib/paths.h"
#include "veyla/lib/text.h"

namespace veyla {
namespace {

// The self-pipe lives outside the daemon object: the signal handler writes
// to it.
volatile sig_atomic_t g_pipe_read = -1;
volatile sig_atomic_t g_pipe_write = -1;

constexpr int kPruneAge = 604800;
constexpr size_t kStatusLimit = 32;
// How often a replaced directory is looked for until it is back.
constexpr int kRewatchMs = 1000;
constexpr uint32_t kWatchMask =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

void close_self_pipe() {
    int r = g_pipe_read;
    int w = g_pipe_write;
    g_pipe_read = -1;
    g_pipe_write = -1;
    if (r != -1) close(r);
    if (w != -1) close(w);
}

int64_t now_seconds() { return wall_clock_seconds(); }

// A slot of the poll set; none for a descriptor that is not there.
using Slot = std::optional<nfds_t>;

class PollSet {
public:
    Slot add(int fd) {
        if (fd < 0) return std::nullopt;
        fds_[count_] = {fd, POLLIN, 0};
        return count_++;
    }
    int wait(int timeout_ms) { return poll(fds_, count_, timeout_ms); }
    bool ready(Slot slot, short mask) const { return slot && (fds_[*slot].revents & mask); }

private:
    // Room for each descriptor the loop watches.
    struct pollfd fds_[5];
    nfds_t count_ = 0;
};

// What stopped the start reaches the user: on standard error, or through
// the readiness pipe to the starter of a detached daemon, whose own
// streams lead nowhere.
void tell_failure(int ready_fd, const std::string& text) {
    base::write_all(ready_fd >= 0 ? ready_fd : 2, text);
}

// A start refused because another daemon holds the lock, with that
// daemon's pid when its pid file names one.
std::string already_running_line(pid_t pid) {
    const std::string what = pid > 0 ? format_message(128, tr("already running (pid %d)"), pid)
                                     : std::string(tr("already running"));
    return "veylad: " + what + "\n";
}

// The client has closed its end. One still waiting for the reply has at
// most shut down its sending side, which does not count.
bool client_gone(int fd) {
    struct pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
}

}  // namespace

void handle_signal(int sig) {
    int fd = g_pipe_write;
    if (fd == -1) return;
    int saved = errno;
    char byte = sig == SIGHUP ? 'R' : 'Q';
    ssize_t n = write(fd, &byte, 1);
    (void)n;
    errno = saved;
}

AlarmDaemon::~AlarmDaemon() { shutdown(); }

int AlarmDaemon::run(int ready_fd) {
    int result = start_up(ready_fd);
    if (result != 0) {
        // Leaves no socket or pid file of ours behind (never another
        // daemon's: those are only touched once the lock is ours).
        shutdown();
        if (!start_failure.empty()) tell_failure(ready_fd, start_failure);
        return result;
    }
    running = true;
    const bool loop_failed = !loop();
    stop_ring_quietly();
    save_state();
    shutdown();
    return loop_failed ? 1 : 0;
}

std::string failure_line(const char* what, const std::string& path, const char* reason) {
    std::string line = std::string("veylad: ") + tr(what);
    if (!path.empty()) line += " " + path;
    return line + ": " + reason + "\n";
}

bool AlarmDaemon::failed(const char* what, const std::string& path, const char* reason) {
    start_failure = failure_line(what, path, reason);
    return false;
}

int AlarmDaemon::start_up(int ready_fd) {
    if (!make_directories()) return 1;
    if (const int claimed = claim_lock(); claimed != 0) return claimed;
    if (!open_self_pipe()) return 1;
    catch_signals();
    if (!open_control_socket()) return 1;
    if (!open_timer()) return 1;
    open_watches();
    reload();
    load_fired_state(state, "");
    if (ready_fd >= 0) {
        char one = '1';
        ssize_t n = write(ready_fd, &one, 1);
        (void)n;
        close(ready_fd);
    }
    on_timer();
    rearm_timer();
    return 0;
}

bool AlarmDaemon::make_directories() {
    for (const std::string& dir : {runtime_dir(), config_dir(), data_dir()}) {
        errno = 0;
        if (make_dirs(dir)) continue;
        // A directory that is there but not private to the user leaves no
        // reason of the system's.
        const bool reasonless = errno == 0 || errno == EEXIST;
        return failed("cannot create directory", dir,
                      reasonless ? tr("not a private directory of this user") : std::strerror(errno));
    }
    return true;
}

int AlarmDaemon::claim_lock() {
    const std::string pid_file = pid_path();
    pid_t holder = 0;
    const int claimed = claim_pid_file(pid_file, lock_fd, &holder);
    if (claimed == 1) failed("cannot open pid file", pid_file, std::strerror(errno));
    if (claimed == 2) start_failure = already_running_line(holder);
    if (claimed != 0) return claimed;
    lock_path = pid_file;
    // Nothing has moved the offset: the write lands at the start.
    if (ftruncate(lock_fd.get(), 0) != 0 || !base::write_all(lock_fd.get(), std::to_string(getpid()) + "\n")) {
        failed("cannot write pid file", pid_file, std::strerror(errno));
        return 1;
    }
    return 0;
}

bool AlarmDaemon::open_self_pipe() {
    int fds[2];
    if (pipe(fds) != 0) return failed("cannot create the signal pipe", "", std::strerror(errno));
    g_pipe_read = fds[0];
    g_pipe_write = fds[1];
    set_nonblock_cloexec(fds[0]);
    set_nonblock_cloexec(fds[1]);
    return true;
}

void AlarmDaemon::catch_signals() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handle_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    base::ignore_sigpipe();
}

bool AlarmDaemon::open_control_socket() {
    const std::string path = socket_path();
    unlink(path.c_str());
    struct sockaddr_un addr;
    if (path.size() >= sizeof addr.sun_path) return failed("cannot bind socket", path, std::strerror(ENAMETOOLONG));
    listen_fd.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listen_fd.valid()) return failed("cannot create socket", "", std::strerror(errno));
    set_nonblock_cloexec(listen_fd.get());
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // The socket file is private from the moment it exists.
    mode_t old_mask = umask(0177);
    int bound = bind(listen_fd.get(), reinterpret_cast<struct sockaddr*>(&addr), sizeof addr);
    const int bind_error = errno;
    umask(old_mask);
    if (bound != 0) return failed("cannot bind socket", path, std::strerror(bind_error));
    sock_path = path;
    if (listen(listen_fd.get(), 16) != 0) return failed("cannot listen on socket", path, std::strerror(errno));
    return true;
}

bool AlarmDaemon::open_timer() {
    timer_fd.reset(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!timer_fd.valid()) return failed("cannot create timer", "", std::strerror(errno));
    return true;
}

void AlarmDaemon::open_watches() {
    // Without watches the daemon still runs; it only misses file changes.
    inotify_fd.reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    const std::string cfg = config_dir();
    const std::string data = data_dir();
    watched_config_dir = cfg;
    watched_data_dir = data != cfg ? data : std::string();
    add_watches();
}

bool AlarmDaemon::loop() {
    while (running) {
        PollSet set;
        const Slot pipe_slot = set.add(g_pipe_read);
        const Slot listen_slot = set.add(listen_fd.get());
        const Slot timer_slot = set.add(timer_fd.get());
        const Slot watch_slot = set.add(inotify_fd.get());
        const Slot notify_slot = set.add(notify_watch_fd());
        int timeout = (player.is_playing() || ringing) ? 500 : -1;
        if (watch_missing() && (timeout < 0 || timeout > kRewatchMs)) timeout = kRewatchMs;
        if (set.wait(timeout) < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            // Such an error lasts: trying again at once would only spin.
            std::fputs(failure_line("poll failed", "", std::strerror(error)).c_str(), stderr);
            running = false;
            return false;
        }

        if (set.ready(pipe_slot, POLLIN | POLLERR | POLLHUP)) {
            bool quit = false;
            bool reload_asked = false;
            drain_self_pipe(quit, reload_asked);
            if (quit) {
                running = false;
                break;
            }
            if (reload_asked) refresh();
        }
        if (set.ready(listen_slot, POLLIN)) accept_client();
        if (set.ready(timer_slot, POLLIN | POLLERR)) {
            uint64_t expirations = 0;
            ssize_t n = read(timer_fd.get(), &expirations, sizeof expirations);
            (void)n;
            on_timer();
            rearm_timer();
        }
        if (set.ready(watch_slot, POLLIN)) drain_watches();
        if (watch_missing() && add_watches()) refresh();
        if (set.ready(notify_slot, POLLIN | POLLHUP | POLLERR) || notify_exit_unwatched()) on_notify_output();
        if (ringing) {
            on_timer();
            rearm_timer();
        }
    }
    return true;
}

void AlarmDaemon::drain_self_pipe(bool& quit, bool& reload_asked) {
    char buf[64];
    for (;;) {
        ssize_t n = read(g_pipe_read, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == 'Q') quit = true;
            if (buf[i] == 'R') reload_asked = true;
        }
    }
}

void AlarmDaemon::drain_watches() {
    alignas(struct inotify_event) char buf[4096];
    bool relevant = false;
    for (;;) {
        ssize_t n = read(inotify_fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
            const auto* ev = reinterpret_cast<const struct inotify_event*>(buf + at);
            const bool ours = ev->wd == config_watch || ev->wd == data_watch;
            if (ours && (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))) {
                // The directory was replaced or removed: a watch on it (a
                // moved one still reports) is dropped, and the path is
                // watched afresh once a directory is there again.
                if (!(ev->mask & IN_IGNORED)) inotify_rm_watch(inotify_fd.get(), ev->wd);
                if (ev->wd == config_watch) config_watch = -1;
                if (ev->wd == data_watch) data_watch = -1;
                relevant = true;
            } else if (ev->len > 0) {
                const char* name = ev->name;
                if (std::strcmp(name, "config.ini") == 0 || std::strcmp(name, "calendar.ics") == 0) relevant = true;
            }
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
        }
    }
    if (watch_missing()) add_watches();
    if (relevant) refresh();
}

bool AlarmDaemon::add_watches() {
    if (!inotify_fd.valid()) return false;
    bool added = false;
    if (config_watch == -1) {
        config_watch = inotify_add_watch(inotify_fd.get(), watched_config_dir.c_str(), kWatchMask);
        added = added || config_watch != -1;
    }
    if (data_watch == -1 && !watched_data_dir.empty()) {
        data_watch = inotify_add_watch(inotify_fd.get(), watched_data_dir.c_str(), kWatchMask);
        added = added || data_watch != -1;
    }
    return added;
}

bool AlarmDaemon::watch_missing() const {
    if (!inotify_fd.valid()) return false;
    return config_watch == -1 || (data_watch == -1 && !watched_data_dir.empty());
}

void AlarmDaemon::accept_client() {
    base::UniqueFd fd;
    do {
        fd.reset(accept4(listen_fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
    } while (!fd.valid() && errno == EINTR);
    if (fd.valid()) serve_client(fd.get());
}

void AlarmDaemon::serve_client(int fd) {
    struct ucred cred;
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) return;
    struct timeval tv{0, 200000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    char buf[511];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    std::string received = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    // A client that gave up waiting has told its user the request failed:
    // carried out now, it would be done behind the user's back.
    if (client_gone(fd)) return;
    // SIGPIPE is ignored: a client gone before the reply only fails the write.
    base::write_all(fd, handle_request(parse_request(received)));
}

std::string AlarmDaemon::handle_request(const Request& request) {
    switch (request.command) {
    case Command::Ping:
    case Command::Unknown:
        break;
    case Command::Status:
        return status_reply();
    case Command::Reload:
        refresh();
        break;
    case Command::Snooze:
        snooze(request.minutes >= 1 ? request.minutes : config.snooze_min);
        break;
    case Command::Dismiss:
        end_ring();
        break;
    case Command::TestAlarm:
        ring_test_alarm();
        rearm_timer();
        break;
    case Command::Quit:
        running = false;
        break;
    }
    return command_info(request.command).reply;
}

void AlarmDaemon::ring_test_alarm() {
    const int64_t now = now_seconds();
    Occurrence o;
    o.fire_time = now;
    o.occurrence_time = now + 60LL * config.default_reminder_min;
    Date d = today();
    o.year = d.year;
    o.month = d.month;
    o.day = d.day;
    o.lead_minutes = config.default_reminder_min;
    o.snoozed = false;
    o.event.uid = "veyla-test-alarm";
    o.event.summary = tr("Veyla Test Alarm");
    o.event.location = tr("Desktop Organizer");
    o.event.start_year = o.event.end_year = d.year;
    o.event.start_month = o.event.end_month = d.month;
    o.event.start_day = o.event.end_day = d.day;
    now_hour_minute(o.event.start_hour, o.event.start_minute);
    // The test rings at once; a real alarm it interrupts is first in line
    // again and rings in full once the test ends.
    if (ringing && !ringing_test_alarm) state.waiting.insert(state.waiting.begin(), ringing_occurrence);
    start_ringing(o);
    ringing_test_alarm = true;
}

std::string AlarmDaemon::status_reply() {
    const std::vector<Occurrence> upcoming = upcoming_occurrences(state, events, config, now_seconds(), kStatusLimit);
    const Event& ev = ringing_occurrence.event;
    StatusInfo info;
    info.pid = getpid();
    info.ringing = ringing;
    info.ringing_uid = ev.uid;
    info.ringing_summary = ev.summary;
    if (ringing) info.ringing_time = ev.all_day ? "All Day" : format_hhmm(ev.start_hour, ev.start_minute);
    info.default_reminder_min = config.default_reminder_min;
    info.armed_count = static_cast<int>(upcoming.size());
    info.snoozed_count = static_cast<int>(state.snoozes.size());
    if (!upcoming.empty()) {
        info.next_fire_epoch = upcoming[0].fire_time;
        info.next_summary = upcoming[0].event.summary;
    }
    return write_status_reply(info);
}

void AlarmDaemon::refresh() {
    reload();
    on_timer();
    rearm_timer();
}

void AlarmDaemon::reload() {
    config = load_config("");
    apply_language(config.language);
    load_calendar(events, "", nullptr);
    prune_fired(state, now_seconds(), kPruneAge);
}

void AlarmDaemon::rearm_timer() {
    if (!timer_fd.valid()) return;
    const int64_t now = last_due_check > 0 ? last_due_check : now_seconds();
    int64_t next = next_fire_time(state, events, config, now);
    if (ringing && ring_deadline > 0) {
        if (next <= 0 || ring_deadline < next) next = ring_deadline;
    } else if (next <= 0) {
        struct itimerspec off{};
        timerfd_settime(timer_fd.get(), 0, &off, nullptr);
        return;
    }
    struct itimerspec at{};
    at.it_value.tv_sec = static_cast<time_t>(next > now ? next : now + 1);
    at.it_value.tv_nsec = 0;
    timerfd_settime(timer_fd.get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &at, nullptr);
}

void AlarmDaemon::shutdown() {
    player.stop();
    stop_notification(true);
    timer_fd.reset();
    inotify_fd.reset();
    config_watch = -1;
    data_watch = -1;
    listen_fd.reset();
    if (!sock_path.empty()) {
        unlink(sock_path.c_str());
        sock_path.clear();
    }
    if (lock_fd.valid()) {
        // Removed while still locked: a start waiting for the lock finds
        // the file gone once it gets it, and tries again.
        unlink(lock_path.c_str());
        flock(lock_fd.get(), LOCK_UN);
        lock_fd.reset();
    }
    close_self_pipe();
}

}  // namespace veyla
