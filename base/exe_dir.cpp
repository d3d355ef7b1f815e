#include "base/exe_dir.h"

#include <unistd.h>

#include "base/files.h"

namespace base {

std::string exe_dir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    const std::string target(buf, static_cast<std::size_t>(n));
    return target.find('/') == std::string::npos ? std::string() : dir_of(target);
}

}  // namespace base
