#include "veyla/daemon/pid_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace veyla {
namespace {

constexpr int kAttempts = 100;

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

}  // namespace

int claim_pid_file(const std::string& path, base::UniqueFd& locked, const std::function<void()>& before_lock) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Non-blocking, so a FIFO in its place cannot hang the start.
        base::UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644));
        if (!fd.valid()) return 1;
        struct stat st {};
        if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return 1;
        if (before_lock) before_lock();
        if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return 2;
        if (still_at_path(fd.get(), path)) {
            const int flags = fcntl(fd.get(), F_GETFL);
            if (flags >= 0) fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
            locked = std::move(fd);
            return 0;
        }
    }
    return 1;
}

}  // namespace veyla
