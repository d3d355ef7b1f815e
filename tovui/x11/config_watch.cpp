/*
 * Watches a configuration directory with inotify and turns bursts of writes to two named files
 * into a single debounced signal. start opens a non-blocking inotify descriptor and watches the
 * directory. If that watch fails and the path has a parent other than the root, it watches the
 * parent so it sees the directory being created. The loop polls fd(), calls drain to read the
 * queued events and move due_ forward, and calls take_due, which reports each deadline once.
 */
#include "tovui/x11/config_watch.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace tovui {

namespace {
// Close-write and moved-to cover finished writes and atomic renames; IN_CREATE is listened for but
// skipped for the two files in drain.
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_CREATE;
bool relevant_name(const char* name) {
    return std::strcmp(name, "locale.conf") == 0 || std::strcmp(name, "tovui-theme.conf") == 0;
}
}  // namespace

ConfigWatch::~ConfigWatch() {
    if (fd_ >= 0) close(fd_);
}

void ConfigWatch::start(const std::string& dir) {
    // A second call is ignored, so the first directory stays watched.
    if (fd_ >= 0) return;
    fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd_ < 0) return;
    dir_ = dir;
    size_t slash = dir.find_last_of('/');
    // The last path component, e.g. "/etc/tovui" gives "tovui", compared against names in the
    // parent's events.
    dir_name_ = slash == std::string::npos ? dir : dir.substr(slash + 1);
    arm_dir();
    // slash > 0 leaves out both a bare name and a directory directly under "/".
    if (dir_wd_ < 0 && slash != std::string::npos && slash > 0)
        parent_wd_ = inotify_add_watch(fd_, dir.substr(0, slash).c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
}

void ConfigWatch::arm_dir() {
    dir_wd_ = inotify_add_watch(fd_, dir_.c_str(), kFileEvents | IN_ONLYDIR);
}

void ConfigWatch::drain(int64_t now) {
    if (fd_ < 0) return;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        // Events have variable length (header plus len name bytes); the scan stops once a whole
        // header no longer fits in what was read.
        for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
            off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            if (ev->len == 0) continue;
            // The dir_wd_ < 0 test means only the first creation event re-arms; after that, parent
            // events are ignored.
            if (ev->wd == parent_wd_ && dir_wd_ < 0 && dir_name_ == ev->name) {
                arm_dir();
                // Files may have been written before the watch was in place.
                due_ = now + kDebounceMs;
            } else if (ev->wd == dir_wd_ && relevant_name(ev->name)) {
                // A plain IN_CREATE is followed by IN_CLOSE_WRITE; waiting for that avoids half-written reads.
                if (ev->mask & IN_CREATE) continue;
                // Each relevant event pushes the deadline back, so writes 30 ms apart give one
                // report 100 ms after the last one.
                due_ = now + kDebounceMs;
            }
        }
    }
}

bool ConfigWatch::take_due(int64_t now) {
    // -1 means nothing is pending; a true result clears it, so the next call returns false.
    if (due_ < 0 || now < due_) return false;
    due_ = -1;
    return true;
}

}  // namespace tovui
