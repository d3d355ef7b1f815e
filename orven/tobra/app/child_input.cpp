/*
 * Forks a child whose stdin is a pipe, writes the whole input and closes the write end so the
 * child sees end of file. It then polls waitpid every 10 ms until the child ends or a monotonic
 * deadline passes, at which point the child's process group is killed and reaped. Each result flag
 * records how far this got.
 */
#include "orven/tobra/app/child_input.h"
#include "orven/tobra/core/util.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// A monotonic clock keeps the deadline unaffected by changes to the wall-clock time.
long long monotonic_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

[[noreturn]] void run_child(const char* const* argv, int read_end, int write_end) {
    close(write_end);
    // A new process group lets the parent's kill(-pid) also reach any processes the helper starts.
    setpgid(0, 0);
    if (dup2(read_end, 0) < 0) _exit(127);
    if (read_end != 0) close(read_end);
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        if (null_fd > 2) close(null_fd);
    }
    // An ignored signal stays ignored across exec, so the default is restored for the helper.
    signal(SIGPIPE, SIG_DFL);
    char* const* args = const_cast<char* const*>(argv);
    if (strchr(argv[0], '/'))
        execv(argv[0], args);
    else
        execvp(argv[0], args);
    _exit(127);
}

}  // namespace

tobra_child_result tobra_run_with_input(const char* const* argv, const char* input, size_t len, int timeout_ms) {
    tobra_child_result r{};
    int fds[2];
    // O_CLOEXEC keeps these ends out of any other program exec'd; dup2 onto fd 0 yields a
    // descriptor without the flag, so the child keeps its stdin.
    if (pipe2(fds, O_CLOEXEC) != 0) return r;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return r;
    }
    if (pid == 0) run_child(argv, fds[0], fds[1]);
    r.started = true;
    close(fds[0]);
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    // With SIGPIPE ignored, a child that exits before reading makes the write fail instead of
    // killing this process; the old handler is put back afterwards.
    sigaction(SIGPIPE, &ignore, &old);
    r.wrote_all = tobra_write_all(fds[1], input, len);
    // Closing before waiting gives the child end of file; a helper that reads to the end would
    // otherwise wait forever.
    close(fds[1]);
    sigaction(SIGPIPE, &old, nullptr);

    long long deadline = monotonic_ms() + timeout_ms;
    int status = 0;
    for (;;) {
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        // A waitpid error other than EINTR returns with exited still false.
        if (w < 0 && errno != EINTR) return r;
        if (monotonic_ms() >= deadline) {
            // The group is killed, and the pid directly as well, in case the child had not yet run
            // setpgid.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            // The blocking wait reaps the killed child so no zombie is left.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            r.timed_out = true;
            return r;
        }
        poll(nullptr, 0, 10);
    }
    if (WIFEXITED(status)) {
        r.exited = true;
        r.status = WEXITSTATUS(status);
    }
    return r;
}
