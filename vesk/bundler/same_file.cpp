/*
 * Files are told apart by the device and inode that stat reports after following links. The
 * output's identity is read once, at construction, and a path that stat cannot reach never
 * matches.
 */
#include "vesk/bundler/same_file.h"

#include <sys/stat.h>

namespace vesk::bundler {
namespace {

std::optional<std::pair<dev_t, ino_t>> file_id(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return std::make_pair(st.st_dev, st.st_ino);
}

}  // namespace

ExistingOutput::ExistingOutput(std::string path) : path_(std::move(path)), id_(file_id(path_)) {}

bool ExistingOutput::is(const std::string& input) const { return id_ && file_id(input) == id_; }

}  // namespace vesk::bundler
