// Collecting the sources of a bundle into the archive: member names, their
// order, and the rule that the first source to bring a name wins.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "vesk/archive/zip_writer.h"
#include "vesk/bundler/same_file.h"

namespace vesk::bundler {

// One regular file found under a source directory.
struct BundleSource {
  std::string name;  // member name, normalised
  std::filesystem::path path;
};

class SourceCollector {
public:
  // A source that is the output file is refused: writing the bundle would
  // replace it.
  SourceCollector(ZipWriter& zip, const ExistingOutput& output) : zip_(zip), output_(output) {}

  // Adds a file or a whole directory tree. Throws std::runtime_error whose
  // message the caller prints after "Error: ".
  void add_source(const std::string& source);

  bool has(const std::string& name) const { return names_.count(name) != 0; }

private:
  void add_directory(const std::string& source);
  void add_file(const std::string& source);
  void add_member(const std::string& name, const std::filesystem::path& path);
  void refuse_output(const std::filesystem::path& path) const;

  ZipWriter& zip_;
  const ExistingOutput& output_;
  std::set<std::string> names_;
};

}  // namespace vesk::bundler
