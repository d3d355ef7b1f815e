// Telling the output apart from the inputs: with -f the output path is
// replaced, so an output that is also the interpreter or one of the sources
// would be destroyed by the very run that reads it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

namespace vesk::bundler {

// The file the output path names when veskc starts, by device and inode with
// links followed, so that hard links, symbolic links and other spellings of
// a path are all the same file.
class ExistingOutput {
public:
  explicit ExistingOutput(std::string path);

  const std::string& path() const { return path_; }
  // False when the output does not exist yet.
  bool is(const std::string& input) const;

private:
  std::string path_;
  std::optional<std::pair<dev_t, ino_t>> id_;
};

}  // namespace vesk::bundler
