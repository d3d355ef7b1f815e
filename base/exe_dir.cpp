#include "base/exe_dir.h"

#include <unistd.h>

namespace base {

std::string exe_dir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    const std::string target(buf, static_cast<std::size_t>(n));
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return target.substr(0, slash);
}

}  // namespace base
