// The read-only file system over the members of a bundled archive, and the
// one rule for member paths (Vfs::normalize), shared with the bundler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vesk/archive/zip_reader.h"

namespace vesk {

struct Vfs {
  bool active = false;  // set by load; until then every lookup fails
  std::unordered_map<std::string, std::vector<uint8_t>> files;
  std::vector<std::string> names;  // archive order of first appearance

  // Normal form: "/" separators, no empty, "." or ".." segments, no "/" at
  // either end; ".." never climbs above the root.
  static std::string normalize(std::string_view path);

  // Takes the members' bytes over rather than copying them.
  void load(std::vector<ZipEntry> entries);
  bool has(std::string_view path) const;
  bool is_dir(std::string_view path) const;
  std::optional<std::vector<uint8_t>> read(std::string_view path) const;
  std::optional<std::string> read_text(std::string_view path) const;
  std::vector<std::string> source_files() const;
  std::vector<std::string> list_dir(std::string_view path) const;
};

}  // namespace vesk
