/*
 * Creates directory chains and replaces files whole: content goes to a per-process temporary file,
 * and rename then swaps it over the target, so the target holds either its old or its new content.
 */
#include "orven/quav/files/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void quav_make_dirs(const std::string& dir, mode_t mode) {
    // Stops at each slash and at the end of the string and tries mkdir on the prefix ending there,
    // so "/a/b" tries "/a" and then "/a/b"; empty prefixes and prefixes ending in a slash are
    // skipped.
    for (size_t at = 1; at <= dir.size(); ++at) {
        if (at < dir.size() && dir[at] != '/') continue;
        std::string prefix = dir.substr(0, at);
        if (prefix.empty() || prefix.back() == '/') continue;
        if (mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return;
    }
}

void quav_make_parent_dirs(const std::string& path, mode_t mode) {
    size_t slash = path.rfind('/');
    // A path with no slash, or only a leading one, has no parent directory to create.
    if (slash == std::string::npos || slash == 0) return;
    quav_make_dirs(path.substr(0, slash), mode);
}

namespace {

bool write_all(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        // An interrupted write is retried; any other failure, or a write of zero bytes, aborts.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

quav_write_result quav_write_file_atomic(const std::string& path, const std::string& content,
                                         bool private_file) {
    char tmp[1024];
    std::snprintf(tmp, sizeof tmp, "%s.tmp.%ld", path.c_str(), static_cast<long>(getpid()));
    const mode_t mode = private_file ? 0600 : 0644;
    // O_NOFOLLOW refuses a symbolic link found at the temporary name.
    int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return quav_write_result::create_failed;
    // The open mode only applies to a newly created file, so a temporary file that already existed
    // is set to 0600 here.
    if (private_file) fchmod(fd, 0600);
    bool ok = write_all(fd, content);
    if (close(fd) != 0) ok = false;
    if (ok && private_file) chmod(tmp, 0600);
    // The target changes only through a successful rename; any earlier failure unlinks the
    // temporary file instead.
    if (ok && rename(tmp, path.c_str()) != 0) ok = false;
    if (!ok) {
        unlink(tmp);
        return quav_write_result::write_failed;
    }
    if (private_file) chmod(path.c_str(), 0600);
    return quav_write_result::ok;
}
