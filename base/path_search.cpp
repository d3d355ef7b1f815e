/*
 * Walks the colon-separated entries of PATH, or a fallback list, joining each entry to a name and
 * returning the first candidate that passes the stat and access tests PathSearch selects.
 */
#include "base/path_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace base {
namespace {

bool passes(const std::string& path, const PathSearch& how) {
    if (how.regular_file) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    }
    return !how.executable || ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

// The default PathSearch asks for both a regular file and execute permission.
bool is_executable_file(const std::string& path) { return !path.empty() && passes(path, PathSearch{}); }

bool find_on_path(std::string_view name, std::string& out, const PathSearch& how) {
    if (name.empty()) return false;
    if (how.slash_is_path && name.find('/') != std::string_view::npos) {
        std::string candidate(name);
        if (!passes(candidate, how)) return false;
        out = std::move(candidate);
        return true;
    }
    const char* path = std::getenv("PATH");
    if ((!path || !*path) && how.default_path) path = how.default_path;
    if (!path) return false;
    std::string_view rest = path;
    for (;;) {
        // With no colon, substr takes the rest of the string, so the last entry is tried before
        // the loop returns; "/bin::/usr/bin" tries "/bin", skips the empty entry, then tries
        // "/usr/bin".
        const std::size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        if (!entry.empty()) {
            std::string candidate(entry);
            candidate += '/';
            candidate += name;
            if (passes(candidate, how)) {
                out = std::move(candidate);
                return true;
            }
        }
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace base
