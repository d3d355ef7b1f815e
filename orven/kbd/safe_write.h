// Writing the keyboard manager's files: whole or not at all.
#ifndef ORVEN_KBD_SAFE_WRITE_H
#define ORVEN_KBD_SAFE_WRITE_H

#include <string>
#include <string_view>

namespace kbd {

// Creates the directory part of `path` (text before its last '/', unless
// that '/' is the first character) level by level with mode 0755; existing
// directories are fine. A path without a directory part has nothing to
// create: true, unless `need_dir` asks for one. Directory parts longer than
// 575 characters fail.
bool make_parent_dirs(const std::string& path, bool need_dir);

// Writes `data` to a temporary file next to `path` with a name no one else
// holds (created exclusively, never through a symlink), then renames it over
// `path`. On any failure the temporary file is removed, `path` keeps its old
// content and the result is false.
bool replace_file(const std::string& path, std::string_view data);

}  // namespace kbd

#endif
