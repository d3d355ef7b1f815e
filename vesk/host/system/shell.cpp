// Shell commands, started as system() and popen() would start them but with
// SIGPIPE at its default action in the shell. Both flush the C streams first
// so that our own buffered output comes before the command's.
#include "vesk/host/system/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/unique_fd.h"
#include "vesk/core/error.h"
#include "vesk/host/system/file_status.h"

namespace vesk {

namespace {

void flush_standard_streams() {
    std::fflush(stdout);
    std::fflush(stderr);
}

constexpr size_t kChunk = 4096;

// A started shell, waited for exactly once (at the latest when dropped).
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0) wait();
    }
    // The wait status, -1 when waiting failed.
    int wait() {
        int status = 0;
        pid_t got;
        do {
            got = ::waitpid(pid_, &status, 0);
        } while (got < 0 && errno == EINTR);
        pid_ = -1;
        return got < 0 ? -1 : status;
    }

private:
    pid_t pid_;
};

struct SpawnAttr {
    SpawnAttr() { posix_spawnattr_init(&attr); }
    ~SpawnAttr() { posix_spawnattr_destroy(&attr); }
    SpawnAttr(const SpawnAttr&) = delete;
    SpawnAttr& operator=(const SpawnAttr&) = delete;
    posix_spawnattr_t attr;
};

struct SpawnActions {
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t actions;
};

// Starts /bin/sh -c command; stdout_fd, when not -1, becomes its standard
// output. This process ignores SIGPIPE, and an ignored signal stays ignored
// across exec: the shell gets the default action back (and the other signals
// in reset), so that a pipeline such as `yes | head -1` ends as it does from
// a terminal. 0 when it cannot start.
pid_t spawn_shell(const std::string& command, int stdout_fd, const sigset_t& reset, const sigset_t& mask) {
    SpawnAttr a;
    posix_spawnattr_setsigdefault(&a.attr, &reset);
    posix_spawnattr_setsigmask(&a.attr, &mask);
    posix_spawnattr_setflags(&a.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    SpawnActions f;
    if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&f.actions, stdout_fd, STDOUT_FILENO);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", &f.actions, &a.attr, const_cast<char* const*>(argv), environ) != 0) return 0;
    return pid;
}

sigset_t only_sigpipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

}  // namespace

int64_t shell_status(int wait_status) {
    if (wait_status == -1) return -1;
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

int64_t run_shell_command(std::string_view cmd) {
    flush_standard_streams();
    // The shell would run only the text before an embedded NUL: a command
    // other than the one asked for. Report it as a failed call instead.
    if (!is_host_path(cmd)) return -1;
    const std::string command(cmd);

    // As system() does: the caller ignores interrupt and quit from the
    // terminal while the command runs, and holds SIGCHLD back.
    struct sigaction ignore{}, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    sigset_t chld, old_mask;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &chld, &old_mask);

    sigset_t reset = only_sigpipe();
    if (old_int.sa_handler != SIG_IGN) sigaddset(&reset, SIGINT);
    if (old_quit.sa_handler != SIG_IGN) sigaddset(&reset, SIGQUIT);
    int status = -1;
    if (const pid_t pid = spawn_shell(command, -1, reset, old_mask)) status = Child(pid).wait();

    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    return shell_status(status);
}

CapturedCommand capture_shell_command(std::string_view cmd) {
    flush_standard_streams();
    const std::string command(cmd);
    if (!is_host_path(cmd)) throw VeskError("failed to spawn command: " + command);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw VeskError("failed to spawn command: " + command);
    base::UniqueFile pipe(::fdopen(ends[0], "r"));
    if (!pipe) {
        ::close(ends[0]);
        ::close(ends[1]);
        throw VeskError("failed to spawn command: " + command);
    }
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    const pid_t pid = spawn_shell(command, ends[1], only_sigpipe(), mask);
    ::close(ends[1]);
    if (!pid) throw VeskError("failed to spawn command: " + command);
    Child child(pid);

    CapturedCommand result;
    char chunk[kChunk];
    for (;;) {
        const size_t got = std::fread(chunk, 1, kChunk, pipe.get());
        result.output.append(chunk, got);
        if (got == kChunk) continue;
        // A signal that interrupts the read leaves a short chunk with the
        // error flag set; the command may still have more to say, so only a
        // real end or a real error ends the capture.
        if (std::ferror(pipe.get()) && errno == EINTR) {
            std::clearerr(pipe.get());
            continue;
        }
        break;
    }
    pipe.reset();
    result.status = shell_status(child.wait());
    return result;
}

}  // namespace vesk
