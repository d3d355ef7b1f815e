// Finding a command along PATH. The programs differ in what counts as
// found and in what an unset PATH means; the walk itself is one.
#ifndef BASE_PATH_SEARCH_H
#define BASE_PATH_SEARCH_H

#include <string>
#include <string_view>

namespace base {

// A regular file (links followed) with execute permission.
bool is_executable_file(const std::string& path);

struct PathSearch {
    // A candidate counts when it is a regular file (links followed) ...
    bool regular_file = true;
    // ... and when access() grants execute permission.
    bool executable = true;
    // A name holding '/' is that path alone, not joined to PATH entries.
    bool slash_is_path = false;
    // Walked when PATH is unset or empty; null walks nothing then.
    const char* default_path = nullptr;
};

// The first "<entry>/<name>" of PATH that passes the tests, into `out`.
// Empty entries are skipped: they never mean the current directory. False,
// with `out` untouched, for an empty name or when nothing passes.
bool find_on_path(std::string_view name, std::string& out, const PathSearch& how = {});

}  // namespace base

#endif
