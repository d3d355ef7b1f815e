// Writing the keyboard manager's files: whole or not at all.
#ifndef ORVEN_KBD_FILES_SAFE_WRITE_H
#define ORVEN_KBD_FILES_SAFE_WRITE_H

#include <string>

#include "base/files.h"

namespace kbd {

// Creates the directory part of `path` (text before its last '/', unless
// that '/' is the first character) level by level with mode 0755; existing
// directories are fine. A path without a directory part has nothing to
// create: true, unless `need_dir` asks for one. Directory parts longer than
// 575 characters fail. errno says why it failed.
bool make_parent_dirs(const std::string& path, bool need_dir);

// How every file of the keyboard manager is replaced: readable by all as the
// umask allows, through a temporary name no one else holds.
inline constexpr base::ReplaceOptions file_options{.mode = 0666};

}  // namespace kbd

#endif
