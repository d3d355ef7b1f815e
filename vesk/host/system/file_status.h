// What the file-system words need to know about one path: whether it exists,
// its type, size and modification time. Never throws for a missing or
// unreadable path.
#pragma once

#include <cstdint>
#include <string_view>

namespace vesk {

struct FileStatus {
    bool exists = false;
    bool isfile = false;
    bool isdir = false;
    int64_t size = 0;   // regular files only
    int64_t mtime = 0;  // whole seconds since 1970, truncated toward zero
};

// Follows symbolic links. All fields stay zero when the path does not exist.
FileStatus file_status(std::string_view path);

// A byte string that the C library would cut at an embedded NUL names no
// file; the file-system words treat such a path as absent instead of acting
// on the shorter one.
bool is_host_path(std::string_view path);

}  // namespace vesk
