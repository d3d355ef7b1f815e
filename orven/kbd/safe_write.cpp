/*
 * Writes files atomically. make_parent_dirs creates the directory chain of a target one level at a
 * time. replace_file writes the data to a newly created, uniquely named sibling and renames it
 * over the target, so the target holds either its old content or the whole new content.
 * replace_file creates no directories, so a caller creates them first.
 */
#include "orven/kbd/safe_write.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kbd {
namespace {

constexpr size_t dir_max = 575;

// EEXIST counts as success only when stat shows a directory; stat follows symlinks, so a link to a
// directory is accepted.
bool mkdir_level(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0755) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The name has the form "<path>.tmp.<pid>.<16 hex digits>". If getrandom cannot fill all eight
// bytes without blocking, the pid is mixed with a per-process counter, so successive names still
// differ.
std::string temp_name(const std::string& path) {
    unsigned long long noise = 0;
    if (::getrandom(&noise, sizeof noise, GRND_NONBLOCK) != sizeof noise) {
        static unsigned long long counter = 0;
        noise = (static_cast<unsigned long long>(::getpid()) << 32) ^ ++counter;
    }
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".tmp.%ld.%016llx", static_cast<long>(::getpid()), noise);
    return path + suffix;
}

// Loops over short writes and retries on EINTR. Any other error returns false, and part of the
// data may already be written.
bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

bool make_parent_dirs(const std::string& path, bool need_dir) {
    const size_t slash = path.rfind('/');
    // A slash at position 0 means the parent is the root directory, so there is nothing to create.
    if (slash == std::string::npos || slash == 0) return !need_dir;
    const std::string dir = path.substr(0, slash);
    if (dir.size() > dir_max) return false;
    // Searching from 1 skips a leading '/'. For "/a/b/c/f", "/a" and "/a/b" are made here and
    // "/a/b/c" is made after the loop.
    for (size_t pos = dir.find('/', 1); pos != std::string::npos; pos = dir.find('/', pos + 1)) {
        if (dir[pos - 1] == '/') continue;  // "a//b": no empty level
        if (!mkdir_level(dir.substr(0, pos))) return false;
    }
    return mkdir_level(dir);
}

bool replace_file(const std::string& path, std::string_view data) {
    std::string tmp;
    int fd = -1;
    // With O_EXCL and O_NOFOLLOW, an existing file or planted symlink under the name gives EEXIST
    // and a fresh name is tried, up to 64 times. Any other open error stops at once.
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        tmp = temp_name(path);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    const bool written = write_all(fd, data);
    // close is checked because a delayed write error can show up there; the rename happens only if
    // both the write and the close succeeded.
    const bool closed = ::close(fd) == 0;
    if (written && closed && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
    ::unlink(tmp.c_str());
    return false;
}

}  // namespace kbd
