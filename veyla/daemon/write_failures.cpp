/*
 * Prints a write failure once per path until that path succeeds again, by remembering the last
 * line printed.
 */
#include "veyla/daemon/write_failures.h"

#include <cstdio>

namespace veyla {

void WriteFailures::failed(const std::string& path, const std::string& line) {
    // A first failure creates an empty entry, so any nonempty line gets printed.
    std::string& last = told_[path];
    if (last == line) return;
    last = line;
    std::fputs(line.c_str(), stderr);
}

void WriteFailures::succeeded(const std::string& path) { told_.erase(path); }

}  // namespace veyla
