/*
 * Starts child programs with fork and exec. spawn_detached uses the double fork of fork_detached,
 * so the caller reaps only the intermediate process. run_with_input forks once, feeds the text
 * through a pipe under a deadline, then polls waitpid every 5 ms until the child ends or the
 * deadline kills its group. Children reset their signal state before exec, and a failed exec ends
 * them with status 127.
 */
#include "base/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/clock.h"

namespace base {
namespace {

// execvp searches PATH only for a name without a slash.
[[noreturn]] void exec_program(const char* const* argv) {
    ::execvp(argv[0], const_cast<char* const*>(argv));
    // _exit skips the atexit handlers and stdio flushing that belong to the parent's copy of the
    // process.
    _exit(127);
}

// Writes without blocking past the deadline: a child that never reads its
// input must not hold the caller beyond it.
bool feed_until(int fd, std::string_view data, std::int64_t deadline) {
    // A child that exits without reading must not kill the caller.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking writes make a full pipe return EAGAIN, so each wait can be bounded by poll.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    bool ok = true;
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            const std::int64_t left = deadline - monotonic_ms();
            pollfd p{fd, POLLOUT, 0};
            // poll waits for room for the time left; when no time is left or poll fails, feeding
            // stops and the function returns false.
            if (left > 0 && ::poll(&p, 1, static_cast<int>(left)) >= 0) continue;
        }
        ok = false;
        break;
    }
    sigaction(SIGPIPE, &old, nullptr);
    return ok;
}

}  // namespace

int wait_child(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

bool child_ended(pid_t pid, int* status) {
    int st = 0;
    const pid_t r = ::waitpid(pid, &st, WNOHANG);
    if (r == pid) {
        if (status) *status = st;
        return true;
    }
    // A waitpid result of 0 means the child is still running; an error other than EINTR, such as
    // ECHILD, counts as ended.
    return r < 0 && errno != EINTR;
}

ForkSide fork_detached() {
    const pid_t child = ::fork();
    if (child < 0) return ForkSide::failed;
    if (child == 0) {
        ::setsid();
        // The intermediate process exits at once, and the grandchild, which is not a session
        // leader, cannot acquire a controlling terminal.
        if (::fork() != 0) _exit(0);
        streams_to_dev_null(false);
        return ForkSide::detached;
    }
    wait_child(child);
    return ForkSide::caller;
}

void reset_signals_in_child() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGCHLD, SIG_DFL);
}

void end_with_parent(pid_t parent, int sig) {
    ::prctl(PR_SET_PDEATHSIG, sig);
    // The parent may have died before the setting took hold.
    if (::getppid() != parent) _exit(127);
}

void streams_to_dev_null(bool keep_stdin) {
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0) return;
    for (int target = keep_stdin ? 1 : 0; target <= 2; ++target)
        if (null_fd != target) ::dup2(null_fd, target);
    if (null_fd > 2) ::close(null_fd);
}

bool spawn_detached(const char* const* argv) {
    if (!argv || !argv[0]) return false;
    switch (fork_detached()) {
    case ForkSide::failed:
        return false;
    case ForkSide::detached:
        reset_signals_in_child();
        exec_program(argv);
    case ForkSide::caller:
        break;
    }
    return true;
}

bool spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<const char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(a.c_str());
    args.push_back(nullptr);
    return spawn_detached(args.data());
}

ChildResult run_with_input(const char* const* argv, std::string_view input, int timeout_ms) {
    ChildResult r;
    if (!argv || !argv[0]) return r;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return r;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return r;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        // The child's standard input becomes the pipe's read end, and O_CLOEXEC closes both
        // original pipe descriptors at exec.
        if (::dup2(fds[0], 0) < 0) _exit(127);
        reset_signals_in_child();
        streams_to_dev_null(true);
        exec_program(argv);
    }
    r.started = true;
    ::close(fds[0]);
    const std::int64_t deadline = monotonic_ms() + timeout_ms;
    r.wrote_all = feed_until(fds[1], input, deadline);
    ::close(fds[1]);

    int status = 0;
    for (;;) {
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) return r;
        // The second kill reaches the child if it had not yet called setpgid when the group was
        // signalled.
        if (monotonic_ms() >= deadline) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            wait_child(pid);
            r.timed_out = true;
            return r;
        }
        ::poll(nullptr, 0, 5);
    }
    // A child ended by a signal leaves `exited` false and `status` at -1.
    if (WIFEXITED(status)) {
        r.exited = true;
        r.status = WEXITSTATUS(status);
    }
    return r;
}

}  // namespace base
