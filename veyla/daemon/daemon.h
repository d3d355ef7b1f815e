// The alarm daemon: pid-file lock, self-pipe for signals, control socket,
// wall-clock timer and file watches, all served by one poll loop.
#ifndef VEYLA_DAEMON_DAEMON_H
#define VEYLA_DAEMON_DAEMON_H

#include <cstdint>
#include <string>
#include <vector>

#include "veyla/daemon/audio_player.h"
#include "veyla/daemon/fired_state.h"
#include "veyla/daemon/occurrence.h"
#include "veyla/daemon/protocol.h"
#include "veyla/daemon/write_failures.h"
#include "veyla/lib/config.h"
#include "veyla/lib/event.h"
#include "base/unique_fd.h"

namespace veyla {

class AlarmDaemon {
public:
    AlarmDaemon() = default;
    ~AlarmDaemon();
    AlarmDaemon(const AlarmDaemon&) = delete;
    AlarmDaemon& operator=(const AlarmDaemon&) = delete;

    // 0 after a normal stop, 1 when start-up or the loop fails, 2 when
    // another daemon holds the lock. A ready_fd of 0 or above gets the byte
    // '1' once the daemon is ready, or the start-up failure's message.
    int run(int ready_fd);
    void reload();
    void rearm_timer();
    // Reload, ring what is due, re-arm the timer: what every change of the
    // settings or the calendar asks for.
    void refresh();
    // Releases every resource; safe to call more than once.
    void shutdown();

    // Ringing. One alarm rings at a time; the others that fall due wait in
    // the state's line and each rings as soon as the ring before it ends.
    void on_timer();
    void start_ringing(const Occurrence& occurrence);
    void snooze(int minutes);
    void stop_notification(bool close_popup);
    void show_alarm_notification(const Occurrence& occurrence);
    void on_notify_output();

private:
    // The start-up steps in their order; each false one leaves its reason
    // in start_failure. claim_lock returns 0, 1 (failed) or 2 (another
    // daemon holds the lock).
    int start_up(int ready_fd);
    bool make_directories();
    int claim_lock();
    bool open_self_pipe();
    void catch_signals();
    bool open_control_socket();
    bool open_timer();
    void open_watches();
    // Keeps the failure_line in start_failure; false.
    bool failed(const char* what, const std::string& path, const char* reason);
    // False when the loop ended on an error instead of a request to stop.
    bool loop();
    void drain_self_pipe(bool& quit, bool& reload);
    // One connection per call, so signals, the timer and the watches are
    // looked at between any two clients.
    void accept_client();
    void serve_client(int fd);
    std::string handle_request(const Request& request);
    std::string status_reply();
    void ring_test_alarm();
    void drain_watches();
    // Watches the configuration and the data directory, each that is not
    // watched yet; true when any watch was added.
    bool add_watches();
    // A watched directory was moved or deleted and is not back yet.
    bool watch_missing() const;
    // Ends the popup process: SIGTERM, a short bounded wait, then SIGKILL.
    void end_popup_process();
    // Reads what the popup printed, up to a bound; true once its output
    // has ended or the bound is reached.
    bool read_notify_output();
    // What the loop watches for the popup: its output while that is open,
    // then its exit; -1 when there is nothing to watch.
    int notify_watch_fd() const;
    // The popup's exit is awaited with no descriptor to tell of it: the
    // loop checks on every turn.
    bool notify_exit_unwatched() const;
    void stop_ring_quietly();
    // Starts the next waiting alarm when none rings; true when one started.
    bool ring_next_waiting();
    // A ring ended by the user: the next waiting alarm rings at once.
    void end_ring();
    // Saves the alarm memory; a failure is told (once), the old file stays.
    void save_state();

    base::UniqueFd lock_fd;
    base::UniqueFd listen_fd;
    base::UniqueFd timer_fd;
    base::UniqueFd inotify_fd;
    // The directories the watches are for, fixed at start; the data one is
    // empty when it is the configuration directory.
    std::string watched_config_dir;
    std::string watched_data_dir;
    int config_watch = -1;
    int data_watch = -1;
    std::string sock_path;
    std::string lock_path;
    std::string start_failure;
    bool running = false;
    Config config;
    std::vector<Event> events;
    FiredState state;
    AudioPlayer player;
    bool ringing = false;
    int64_t ring_deadline = -1;
    // When on_timer last looked for due alarms. The timer is armed from this
    // moment, not from a later reading, so an alarm that falls due between
    // the look and the arming still fires (at once) instead of being skipped.
    int64_t last_due_check = 0;
    Occurrence ringing_occurrence;
    // The ringing alarm is the test alarm, which nothing brings back once
    // interrupted.
    bool ringing_test_alarm = false;
    int notify_pid = -1;
    base::UniqueFd notify_fd;
    // The popup's output once enough of it was read: open, but no longer
    // read or watched.
    base::UniqueFd notify_unread_fd;
    // Readable once the popup process has exited; invalid when there is none.
    base::UniqueFd notify_exit_fd;
    std::string notify_id;
    std::string notify_output;
    WriteFailures write_failures;
};

// The handler of SIGINT, SIGTERM and SIGHUP: one byte into the self-pipe.
void handle_signal(int sig);

// The line of every failure the daemon reports: "veylad: " and what failed
// (translated), the path when there is one, and the reason.
std::string failure_line(const char* what, const std::string& path, const char* reason);

}  // namespace veyla

#endif
