/*
 * Creates the parent directories of a file before it is replaced, with a 575-character cap on the
 * directory part.
 */
#include "orven/kbd/files/safe_write.h"

#include <cerrno>

namespace kbd {
namespace {

constexpr size_t dir_max = 575;

}  // namespace

bool make_parent_dirs(const std::string& path, bool need_dir) {
    const size_t slash = path.rfind('/');
    // A slash at position 0 means a file directly under "/", which has no directory to create.
    if (slash == std::string::npos || slash == 0) return !need_dir;
    const std::string dir = path.substr(0, slash);
    if (dir.size() > dir_max) {
        // errno is set here by hand, since no system call ran to set it.
        errno = ENAMETOOLONG;
        return false;
    }
    return base::mkdir_p(dir, 0755);
}

}  // namespace kbd
