#include "veyla/daemon/pid_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>

namespace veyla {
namespace {

constexpr int kAttempts = 100;
// How long a lock whose daemon is dead may linger.
constexpr int kLingerSteps = 40;
constexpr int kLingerStepMs = 25;

// A stopping daemon removes the file before it lets go of the lock, so a
// lock won on a file that is no longer the one at the path is worthless:
// the next daemon would create and lock a new file beside it.
bool still_at_path(int fd, const std::string& path) {
    struct stat held {};
    struct stat named {};
    if (fstat(fd, &held) != 0 || held.st_nlink == 0) return false;
    if (stat(path.c_str(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The pid a daemon wrote into the file: decimal digits and a line feed;
// 0 for anything else, such as the empty file of a daemon that has just
// taken the lock and not written its pid yet.
pid_t named_pid(int fd) {
    char text[32];
    const ssize_t n = pread(fd, text, sizeof text, 0);
    if (n <= 0) return 0;
    const char* end = text + n;
    if (end[-1] == '\n') --end;
    pid_t pid = 0;
    const auto [stop, error] = std::from_chars(text, end, pid);
    if (error != std::errc() || stop != end || pid <= 0) return 0;
    return pid;
}

// The daemon named in the file has ended. Its lock can outlive it for a
// moment: a child it forked holds the descriptor until its exec closes it.
bool owner_gone(pid_t pid) {
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

bool lock_now_or_after_a_dead_owner(int fd, pid_t& holder) {
    for (int step = 0;; ++step) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        holder = named_pid(fd);
        if (step == kLingerSteps || !owner_gone(holder)) return false;
        struct timespec pause = {0, kLingerStepMs * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace

int claim_pid_file(const std::string& path, base::UniqueFd& locked, pid_t* holder,
                   const std::function<void()>& before_lock) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Non-blocking, so a FIFO in its place cannot hang the start.
        base::UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644));
        if (!fd.valid()) return 1;
        struct stat st {};
        if (fstat(fd.get(), &st) != 0) return 1;
        if (!S_ISREG(st.st_mode)) {
            errno = EINVAL;
            return 1;
        }
        if (before_lock) before_lock();
        pid_t named = 0;
        if (!lock_now_or_after_a_dead_owner(fd.get(), named)) {
            if (holder) *holder = named;
            return 2;
        }
        if (still_at_path(fd.get(), path)) {
            const int flags = fcntl(fd.get(), F_GETFL);
            if (flags >= 0) fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
            locked = std::move(fd);
            return 0;
        }
    }
    // Replaced under us every time.
    errno = EAGAIN;
    return 1;
}

}  // namespace veyla
