// Source collection. Directory members are named by their path relative to
// the directory given, files given directly by their path as typed (only the
// last component of an absolute path), both in the archive's normal form.
#include "vesk/bundler/bundle_sources.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "vesk/archive/deflate.h"
#include "vesk/bundler/file_bytes.h"
#include "vesk/archive/vfs.h"

namespace vesk::bundler {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// The writer would refuse such a member only after the whole file sits in
// memory; the size on disk tells early enough.
void check_size(const fs::path& path) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  if (!ec && size > kDeflateMaxInput)
    fail("source file too large to bundle (2 GiB or more): " + path.string());
}

}  // namespace

void SourceCollector::add_source(const std::string& source) {
  std::error_code ec;
  const fs::file_status st = fs::status(source, ec);
  if (ec || !fs::exists(st)) fail("source path does not exist: " + source);
  if (fs::is_directory(st)) {
    add_directory(source);
  } else if (!fs::is_regular_file(st)) {
    fail("unsupported source file type: " + source);
  } else {
    add_file(source);
  }
}

void SourceCollector::add_directory(const std::string& source) {
  const fs::path root(source);
  std::error_code ec;
  fs::recursive_directory_iterator it(root, ec);
  if (ec) fail("error walking directory " + source + ": " + ec.message());

  std::vector<BundleSource> found;
  // Errors below the top (unreadable subdirectories, links that cannot be
  // resolved) throw filesystem_error and stop the run with their own text.
  for (; it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file()) continue;
    refuse_output(it->path());
    const fs::path rel = it->path().lexically_relative(root);
    if (rel.empty())
      fail("failed computing relative path: " + it->path().string() + " is not under " + source);
    std::string name = Vfs::normalize(rel.generic_string());
    if (name.empty()) continue;
    found.push_back({std::move(name), it->path()});
  }
  std::sort(found.begin(), found.end(),
            [](const BundleSource& a, const BundleSource& b) { return a.name < b.name; });
  for (const BundleSource& s : found) add_member(s.name, s.path);
}

void SourceCollector::add_file(const std::string& source) {
  const fs::path p(source);
  const std::string raw = p.has_root_directory() ? p.filename().generic_string() : p.generic_string();
  const std::string name = Vfs::normalize(raw);
  if (name.empty()) fail("invalid source path: " + source);
  refuse_output(p);
  add_member(name, p);
}

void SourceCollector::refuse_output(const fs::path& path) const {
  if (output_.is(path.string()))
    fail("output file '" + output_.path() + "' is the same file as the source '" + path.string() + "'");
}

void SourceCollector::add_member(const std::string& name, const fs::path& path) {
  if (has(name)) return;
  check_size(path);
  zip_.add_bytes(name, read_file_bytes(path.string()));
  names_.insert(name);
}

}  // namespace vesk::bundler
