/*
 * Thin wrappers over system calls: a sleep that survives signals, descriptor flag setting, and
 * executable lookups handed on to the base library.
 */
#include "veyla/daemon/process_util.h"

#include <fcntl.h>

#include <cerrno>
#include <ctime>

#include "base/path_search.h"

namespace veyla {

void sleep_ms(int ms) {
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // On EINTR nanosleep writes the time still left back into ts, so each retry sleeps only the
    // remainder.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void set_nonblock_cloexec(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int fdflags = fcntl(fd, F_GETFD);
    if (fdflags >= 0) fcntl(fd, F_SETFD, fdflags | FD_CLOEXEC);
}

bool is_executable_file(const std::string& path) { return base::is_executable_file(path); }

bool find_in_path(const std::string& name, std::string& out) { return base::find_on_path(name, out); }

}  // namespace veyla
