/*
 * Builds system file paths under an optional root kept in a function-local static string, empty by
 * default, so tests can redirect them.
 */
#include "orven/plat/internal/sysroot.h"

#include <stdarg.h>
#include <stdio.h>

#include <string>

namespace orven_plat {

namespace {

std::string& sys_root() {
    static std::string root;
    return root;
}

}  // namespace

// Null resets the root to empty, leaving paths as given.
void set_sys_root_for_tests(const char* root) { sys_root() = root ? root : ""; }

bool sys_path(char* buf, size_t size, const char* fmt, ...) {
    if (!buf || size == 0) return false;
    const std::string& root = sys_root();
    int n = snprintf(buf, size, "%s", root.c_str());
    // Truncation of the root or of the formatted rest empties buf and returns false, so callers
    // never see a partial path.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        buf[0] = '\0';
        return false;
    }
    va_list ap;
    va_start(ap, fmt);
    int m = vsnprintf(buf + n, size - static_cast<size_t>(n), fmt, ap);
    va_end(ap);
    if (m < 0 || static_cast<size_t>(n) + static_cast<size_t>(m) >= size) {
        buf[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace orven_plat
