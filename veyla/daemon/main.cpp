// veylad: the Veyla alarm daemon and the command-line client of a running
// daemon.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/io.h"
#include "base/process.h"
#include "base/std_fds.h"
#include "base/unique_fd.h"
#include "veyla/daemon/control_client.h"
#include "veyla/daemon/daemon.h"
#include "veyla/daemon/text_format.h"
#include "veyla/daemon/tones.h"
#include "veyla/lib/config.h"
#include "veyla/lib/i18n.h"

namespace {

using namespace veyla;

// A start-up failure is one line; more is not read.
constexpr size_t kFailureLimit = 4096;

// Only the last mode option on the command line counts; a later one overrides an earlier one.
enum class Mode { Foreground, Daemonize, Status, Reload, Snooze, Dismiss, Test, Stop, WriteSound };

// The usage text goes through tr before it is formatted, so every translation must keep the single
// %s for the program name.
const char kUsage[] =
    "Usage: %s [OPTION]\n"
    "Veyla background calendar alarm daemon with dunstify & audio alerts.\n"
    "\n"
    "Options:\n"
    "  -f, --foreground             Run in foreground (default)\n"
    "  -d, --daemonize              Fork and run in background\n"
    "      --status                 Query running daemon status\n"
    "      --reload                 Reload config and calendar in running daemon\n"
    "      --snooze [MINUTES]       Snooze active alarm\n"
    "      --dismiss                Dismiss active alarm\n"
    "      --test                   Trigger a test alarm on running daemon\n"
    "      --stop                   Stop running daemon\n"
    "      --write-default-sound P  Synthesize default alarm WAV to path P\n"
    "  -h, --help                   Show this help message\n";

void print_usage(const char* argv0) {
    // Falls back to veylad when argv[0] is missing.
    std::fputs(format_message(8192, tr(kUsage), argv0 ? argv0 : "veylad").c_str(), stdout);
}

int run_foreground() {
    AlarmDaemon daemon;
    // -1 tells run that nothing waits for a readiness byte.
    return daemon.run(-1);
}

// Prints a failure_line with no path and the errno text, and always returns exit status 1.
int failed(const char* what, int error) {
    std::fputs(failure_line(what, "", std::strerror(error)).c_str(), stderr);
    return 1;
}

int run_daemonized() {
    int fds[2];
    // The pipe carries the daemon's start-up result back to the waiting caller: the byte '1' on
    // success, otherwise the failure message.
    if (pipe(fds) != 0) return failed("cannot create the readiness pipe", errno);
    switch (base::fork_detached()) {
    case base::ForkSide::failed: {
        // errno is saved first, because the close calls below may overwrite it.
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        return failed("cannot start the daemon process", error);
    }
    case base::ForkSide::caller: {
        // The caller closes its copy of the write end, so its read sees end of file if the daemon
        // exits without writing.
        close(fds[1]);
        base::UniqueFd ready(fds[0]);
        char byte = 0;
        ssize_t n;
        do {
            // Retries a read that a signal interrupted; the single byte read here decides success.
            n = read(ready.get(), &byte, 1);
        } while (n < 0 && errno == EINTR);
        // Only the byte '1' means ready; end of file, a read error or any other byte counts as a
        // failure.
        if (n == 1 && byte == '1') return 0;
        // Anything else is why the daemon could not start.
        std::string why(n == 1 ? 1 : 0, byte);
        base::read_all(ready.get(), why, kFailureLimit);
        std::fputs(why.c_str(), stderr);
        return 1;
    }
    case base::ForkSide::detached:
        break;
    }
    // The detached process closes the read end and hands the write end to run.
    close(fds[0]);
    int result;
    {
        AlarmDaemon daemon;
        result = daemon.run(fds[1]);
    }
    _exit(result);
}

int print_status() {
    StatusInfo info;
    // Reports stopped only when the query fails and daemon_gone confirms it. A failed query while
    // the daemon is still present falls through to the pid check.
    if (!query_status(info, "") && daemon_gone("")) {
        std::puts(tr("veylad: stopped"));
        return 1;
    }
    // A daemon that is there but sends no status cannot be called running.
    if (info.pid <= 0) {
        std::puts(tr("veylad: not responding"));
        return 1;
    }
    std::printf(tr("veylad: running (pid %d)\n"), info.pid);
    std::printf(tr("  default_reminder_min: %d\n"), info.default_reminder_min);
    std::printf(tr("  armed_reminders: %d (snoozed: %d)\n"), info.armed_count, info.snoozed_count);
    std::printf(tr("  ringing: %s"), info.ringing ? tr("yes") : tr("no"));
    if (info.ringing) {
        std::printf(" (%s %s)", time_label(info.ringing_time).c_str(), info.ringing_summary.c_str());
    }
    std::printf("\n");
    // The next-alarm line is printed only for a positive time; if localtime_r fails, the time
    // column stays empty.
    if (info.next_fire_epoch > 0) {
        time_t t = static_cast<time_t>(info.next_fire_epoch);
        struct tm tm;
        char when[64] = "";
        if (localtime_r(&t, &tm)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &tm);
        std::printf(tr("  next_alarm: %s (%s)\n"), when, info.next_summary.c_str());
    }
    return 0;
}

// Exits with 0 only when a non-empty reply arrived, and prints that reply unchanged.
int send_control_request(Command command, const std::string& argument = "") {
    std::string reply;
    const bool sent = send_request(command, argument, &reply, "");
    // A failed send is reported as not running only when daemon_gone agrees; otherwise the
    // empty-reply check below reports not responding.
    if (!sent && daemon_gone("")) {
        std::fprintf(stderr, "%s\n", tr("veylad is not running"));
        return 1;
    }
    // The daemon answers every request: silence is no success.
    if (reply.empty()) {
        std::fprintf(stderr, "%s\n", tr("veylad: not responding"));
        return 1;
    }
    std::fwrite(reply.data(), 1, reply.size(), stdout);
    return 0;
}

int stop() {
    // Stopping a daemon that is not there counts as success and exits with 0.
    if (!daemon_running(nullptr, "") && daemon_gone("")) {
        std::puts(tr("veylad is not running"));
        return 0;
    }
    if (stop_daemon(2000, "")) {
        std::puts(tr("veylad stopped"));
        return 0;
    }
    // Returns 1, with the message on stderr, when stop_daemon fails.
    std::fprintf(stderr, "%s\n", tr("Failed to stop veylad"));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    base::reserve_standard_fds();
    // The configuration is loaded before any option is parsed, only to choose the language of
    // messages, so even the usage and unknown-option texts are translated.
    const Config config = load_config("");
    init_i18n(config.language, argc >= 1 ? argv[0] : nullptr);
    const char* argv0 = argc >= 1 ? argv[0] : nullptr;

    Mode mode = Mode::Foreground;
    std::string argument;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Help takes effect at once, even when other options come before it.
        if (a == "-h" || a == "--help") {
            print_usage(argv0);
            return 0;
        }
        if (a == "-f" || a == "--foreground") {
            mode = Mode::Foreground;
        } else if (a == "-d" || a == "--daemonize") {
            mode = Mode::Daemonize;
        } else if (a == "--status") {
            mode = Mode::Status;
        } else if (a == "--reload") {
            mode = Mode::Reload;
        } else if (a == "--snooze") {
            mode = Mode::Snooze;
            // --snooze takes the next argument as the minutes only when it does not start with
            // '-', so "--snooze --status" leaves argument empty and ends in status mode.
            if (i + 1 < argc && argv[i + 1][0] != '-') argument = argv[++i];
        } else if (a == "--dismiss") {
            mode = Mode::Dismiss;
        } else if (a == "--test") {
            mode = Mode::Test;
        } else if (a == "--stop") {
            mode = Mode::Stop;
        } else if (a == "--write-default-sound" && i + 1 < argc) {
            mode = Mode::WriteSound;
            argument = argv[++i];
        } else {
            std::fputs(format_message(8192, tr("Unknown option: %s\n"), a.c_str()).c_str(),
                       stderr);
            print_usage(argv0);
            return 1;
        }
    }

    // Every case returns, so the final return 1 is reached only for a value outside the listed
    // modes.
    switch (mode) {
    case Mode::Foreground:
        return run_foreground();
    case Mode::Daemonize:
        return run_daemonized();
    case Mode::Status:
        return print_status();
    case Mode::Reload:
        return send_control_request(Command::Reload);
    case Mode::Snooze:
        return send_control_request(Command::Snooze, argument);
    case Mode::Dismiss:
        return send_control_request(Command::Dismiss);
    case Mode::Test:
        return send_control_request(Command::TestAlarm);
    case Mode::Stop:
        return stop();
    case Mode::WriteSound: {
        std::string error;
        // Writes the chime to the given path and returns 0; otherwise it prints the error and
        // returns 1.
        if (write_default_chime(argument, &error)) return 0;
        std::fprintf(stderr, "veylad: %s\n", error.c_str());
        return 1;
    }
    }
    return 1;
}
