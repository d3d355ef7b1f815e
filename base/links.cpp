#include "base/links.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "base/files.h"

namespace base {
namespace {

// The text of a /proc link names what a descriptor or process has open, not
// a path: following it would replace the file behind someone's descriptor
// (a shell's redirection, say) instead of writing to it.
bool is_proc_link(const std::string& link) {
    struct statfs fs {};
    return ::statfs(dir_of(link).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

bool read_link(const std::string& link, std::string& target) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0 || n == static_cast<ssize_t>(sizeof buf)) {
        errno = n == 0 ? ENOENT : ENAMETOOLONG;
        return false;
    }
    target.assign(buf, static_cast<std::size_t>(n));
    return true;
}

}  // namespace

LinkTarget resolve_links(const std::string& path) {
    LinkTarget end{path, 0};
    for (int hops = 0;; ++hops) {
        struct stat st {};
        // The end: no link, or nothing there (a missing directory, say),
        // which the writer's own create then reports.
        if (::lstat(end.path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return end;
        if (hops == max_link_hops) {
            end.error = ELOOP;
            return end;
        }
        if (is_proc_link(end.path)) {
            end.error = EINVAL;
            return end;
        }
        std::string target;
        if (!read_link(end.path, target)) {
            end.error = errno;
            return end;
        }
        if (target.front() == '/') {
            end.path = std::move(target);
        } else {
            const std::size_t slash = end.path.rfind('/');
            end.path = slash == std::string::npos ? std::move(target) : end.path.substr(0, slash + 1) + target;
        }
    }
}

}  // namespace base
