#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/clock.h"
#include "base/process.h"
#include "base/unique_fd.h"
#include "orven/plat/internal/proc.h"
#include "orven/plat/run.h"

namespace {

using base::UniqueFd;

int deadline_scale = 1;

using base::monotonic_ms;

constexpr int kMaxPollMs = 60000;
constexpr int kWaitStepMs = 15;

int decode_status(int status) { return (status & 0x7f) ? ORVEN_RUN_SIGNALLED : (status >> 8) & 0xff; }

int kill_group_and_reap(pid_t pid) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    base::wait_child(pid);
    return ORVEN_RUN_TIMEOUT;
}

// Waits for the child; with a deadline (>= 0) it is polled and killed with
// its group once the deadline passes.
int wait_child(pid_t pid, long long deadline) {
    int status = 0;
    if (deadline < 0) {
        status = base::wait_child(pid);
        return status < 0 ? ORVEN_RUN_ERROR : decode_status(status);
    }
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return decode_status(status);
        if (r < 0) {
            if (errno == EINTR) continue;
            return ORVEN_RUN_ERROR;
        }
        long long now = monotonic_ms();
        if (now >= deadline) return kill_group_and_reap(pid);
        long long left = deadline - now;
        poll(nullptr, 0, static_cast<int>(left < kWaitStepMs ? left : kWaitStepMs));
    }
}

// Puts fd on target in the child, without close-on-exec.
void dup_onto(int fd, int target) {
    if (fd == target)
        fcntl(fd, F_SETFD, 0);
    else
        dup2(fd, target);
}

[[noreturn]] void exec_child(const char* const* argv, int out_fd) {
    setpgid(0, 0);
    base::reset_signals_in_child();
    if (out_fd >= 0) {
        dup_onto(out_fd, 1);
        dup_onto(out_fd, 2);
        if (out_fd > 2) close(out_fd);
    } else {
        int null_out = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null_out >= 0) {
            dup_onto(null_out, 1);
            dup_onto(null_out, 2);
            if (null_out > 2) close(null_out);
        }
    }
    int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_in < 0) {
        close(0);
    } else {
        dup_onto(null_in, 0);
        if (null_in > 2) close(null_in);
    }
    execvp(argv[0], const_cast<char* const*>(argv));
    _exit(ORVEN_RUN_NOT_FOUND);
}

// Reads the child's output until it ends or the deadline passes; returns
// whether the deadline passed. kept: the bytes put into out.
bool read_output(int fd, char* out, size_t size, long long deadline, size_t& kept) {
    kept = 0;
    bool timed_out = false;
    for (;;) {
        int wait_ms = -1;
        if (deadline >= 0) {
            long long now = monotonic_ms();
            if (now >= deadline) {
                timed_out = true;
                break;
            }
            long long left = deadline - now;
            wait_ms = static_cast<int>(left < kMaxPollMs ? left : kMaxPollMs);
        }
        pollfd p{fd, POLLIN, 0};
        int pr = poll(&p, 1, wait_ms);
        if (pr < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (pr == 0) continue;  // the deadline check above decides
        bool ended = false;
        for (;;) {
            char chunk[512];
            ssize_t n = read(fd, chunk, sizeof chunk);
            if (n > 0) {
                // Drain all of it so the child never blocks on a full pipe.
                size_t room = size - 1 - kept;
                size_t take = static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room;
                memcpy(out + kept, chunk, take);
                kept += take;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            ended = true;
            break;
        }
        if (ended) break;
    }
    out[kept] = '\0';
    return timed_out;
}

}  // namespace

namespace orven_plat {

void set_deadline_scale_for_tests(int factor) { deadline_scale = factor > 0 ? factor : 1; }

}  // namespace orven_plat

extern "C" int orven_run_cmd_timeout(const char* const* argv, char* out, size_t size, int timeout_ms) {
    return orven_run_cmd_capture(argv, out, size, timeout_ms, nullptr);
}

extern "C" int orven_run_cmd_capture(const char* const* argv, char* out, size_t size, int timeout_ms,
                                     size_t* captured) {
    if (captured) *captured = 0;
    if (!argv || !argv[0]) return ORVEN_RUN_ERROR;
    bool capture = out && size > 0;
    UniqueFd read_end, write_end;
    if (capture) {
        out[0] = '\0';
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return ORVEN_RUN_ERROR;
        read_end.reset(fds[0]);
        write_end.reset(fds[1]);
    }
    pid_t pid = fork();
    if (pid < 0) return ORVEN_RUN_ERROR;
    if (pid == 0) exec_child(argv, capture ? write_end.get() : -1);
    // Also from here, so a kill of the group cannot race the child's own call.
    setpgid(pid, pid);
    long long deadline = timeout_ms > 0 ? monotonic_ms() + static_cast<long long>(timeout_ms) * deadline_scale : -1;
    if (!capture) return wait_child(pid, deadline);

    write_end.reset();
    int flags = fcntl(read_end.get(), F_GETFL);
    if (flags >= 0) fcntl(read_end.get(), F_SETFL, flags | O_NONBLOCK);
    size_t kept = 0;
    bool timed_out = read_output(read_end.get(), out, size, deadline, kept);
    if (captured) *captured = kept;
    read_end.reset();
    if (timed_out) return kill_group_and_reap(pid);
    // The deadline holds beyond the end of the output: a child that closed
    // its output and keeps running is still killed at the deadline.
    return wait_child(pid, deadline);
}
