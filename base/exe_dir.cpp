#include "base/exe_dir.h"

#include <limits.h>
#include <unistd.h>

#include "base/files.h"

namespace base {

std::string exe_path() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // A target that fills the buffer may have been cut.
    if (n <= 0 || n == static_cast<ssize_t>(sizeof buf)) return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string exe_dir() {
    const std::string target = exe_path();
    return target.find('/') == std::string::npos ? std::string() : dir_of(target);
}

}  // namespace base
