// What the file dialog lists and how its path field resolves: no drawing.
#ifndef TOVUI_DIALOG_DIR_LISTING_H
#define TOVUI_DIALOG_DIR_LISTING_H

#include <string>
#include <string_view>
#include <vector>

namespace tovui {

struct DirEntry {
    std::string name;
    bool is_dir;
};

// True when name ends with one of the comma-separated extensions (case-insensitive); an empty filter matches all.
bool matches_filter(std::string_view name, std::string_view filter);
// "..", then sub-directories, then files matching the filter; hidden entries skipped, each group sorted by name.
std::vector<DirEntry> list_dir(const std::string& dir, std::string_view filter);
// Lexically normalised absolute path ("." and ".." resolved without following links).
std::string normalize_path(std::string_view path);
// base + "/" + rel when rel is relative, normalised.
std::string join_path(const std::string& base, std::string_view rel);
// The directory to start in: dir when it is one, else the current directory.
std::string start_directory(const char* dir);
// Name with default_ext appended when its last component has no '.'.
std::string with_default_ext(const std::string& path, std::string_view default_ext);

}  // namespace tovui

#endif
