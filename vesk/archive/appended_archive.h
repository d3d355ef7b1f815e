// Finding the ZIP archive appended to an executable, and naming the running
// executable. Used by the program entry and by the bundler.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vesk/archive/zip_reader.h"

namespace vesk {

// Target of /proc/self/exe, read anew on every call; empty when unreadable.
std::string self_exe_path();

// Reads the archive at the end of the file at path. Nothing when the file
// cannot be read or carries no archive; damaged members throw (read_zip).
std::optional<std::vector<ZipEntry>> read_appended_archive(const std::string& path);

}  // namespace vesk
