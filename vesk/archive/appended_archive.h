// Finding the ZIP archive appended to an executable, and naming the running
// executable. Used by the program entry and by the bundler.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vesk/archive/zip_reader.h"

namespace vesk {

// Target of /proc/self/exe, read anew on every call; empty when unreadable.
std::string self_exe_path();

// A file that cannot be opened, positioned or read to its end:
// "cannot read file: <path>: <reason>".
class UnreadableFile : public std::runtime_error {
public:
  UnreadableFile(const std::string& path, int error);
};

// A program whose file holds more than its own image but no readable
// archive: "<path>: the archive appended to this program is cut short or
// damaged".
class DamagedBundle : public std::runtime_error {
public:
  explicit DamagedBundle(const std::string& path);
};

// Reads the archive at the end of the file at path. Nothing when the file
// carries no archive; UnreadableFile when it cannot be read, damaged members
// throw std::runtime_error (read_zip).
std::optional<std::vector<ZipEntry>> read_appended_archive(const std::string& path);

// The archive appended to the running program, whose file is at exe
// (self_exe_path). Whether anything was appended is told by the file's size
// against the program's ELF image: a file that ends where its image ends has
// no archive, also when it cannot be read; a longer one is a bundle, and
// without a readable archive DamagedBundle or UnreadableFile is thrown.
std::optional<std::vector<ZipEntry>> read_own_archive(const std::string& exe);

}  // namespace vesk
