// Directory chains and whole-file replacement through a temporary file.
#ifndef ORVEN_QUAV_FILES_ATOMIC_FILE_H
#define ORVEN_QUAV_FILES_ATOMIC_FILE_H

#include <string>
#include <sys/types.h>

// Creates every directory component of `dir` with `mode`, one by one;
// existing ones are fine, the first other failure stops silently.
void quav_make_dirs(const std::string& dir, mode_t mode);

// The same for the directory part of a file path.
void quav_make_parent_dirs(const std::string& path, mode_t mode);

enum class quav_write_result { ok, create_failed, write_failed };

// Writes `content` to "<path>.tmp.<pid>" and renames it over `path`. With
// `private_file` the temporary file and the target get mode 0600. On any
// failure the temporary file is removed and the target stays as it was.
quav_write_result quav_write_file_atomic(const std::string& path, const std::string& content,
                                         bool private_file);

#endif
