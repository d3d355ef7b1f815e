// Directory creation, whole-file reading and atomic file replacement. Errors
// come back as false plus, when asked for, a translated message.
#ifndef VEYLA_LIB_FILES_H
#define VEYLA_LIB_FILES_H

#include <cstddef>
#include <string>
#include <string_view>

#include "base/files.h"

namespace veyla {

// Creates the directory and missing parents (mode 0755; the private runtime
// fallback 0700 with its owner and mode checked). False for "".
bool make_dirs(const std::string& path);
// Makes the directory that will hold `path` exist.
bool ensure_parent_dir(const std::string& path);
// The configuration is fourteen short lines; this leaves room for comments.
inline constexpr std::size_t config_read_limit = 1u << 20;

// Whole file as bytes; content is empty on failure. Anything but a regular
// file, or a file larger than `max_bytes`, is refused as one that cannot be
// opened: a huge file renamed into place must not stall the daemon or fill
// its memory. The default bound still loads calendars of tens of megabytes.
bool read_file(const std::string& path, std::string& content, std::string* error = nullptr,
               std::size_t max_bytes = base::default_read_limit);
// Writes to a temporary file beside the target, syncs it and renames it over
// the target: readers see the old or the new file, never a partial one. A new
// file gets mode 0644; an existing target keeps its permission bits. The
// temporary name cannot collide with a file left by a crashed process.
bool write_file_atomic(const std::string& path, std::string_view content,
                       std::string* error = nullptr);

}  // namespace veyla

#endif
