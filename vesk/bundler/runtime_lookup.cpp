// Interpreter lookup. Candidates are not checked for being executable or
// for being a Vesk interpreter at all; the caller refuses bundles.
#include "vesk/bundler/runtime_lookup.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/path_search.h"
#include "vesk/archive/appended_archive.h"

namespace vesk::bundler {
namespace {

namespace fs = std::filesystem;

bool is_regular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(fs::status(p, ec));
}

std::optional<std::string> on_path() {
  std::string found;
  if (base::find_on_path("vesk", found, {.regular_file = true, .executable = false})) return found;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> find_runtime(const std::string& explicit_runtime) {
  if (!explicit_runtime.empty()) {
    if (is_regular(explicit_runtime)) return explicit_runtime;
    return std::nullopt;
  }
  if (const char* env = std::getenv("VESK_RUNTIME"); env && *env) {
    if (is_regular(env)) return std::string(env);
  }
  if (const std::string self = self_exe_path(); !self.empty()) {
    const fs::path beside = fs::path(self).parent_path() / "vesk";
    if (is_regular(beside)) return beside.string();
  }
  return on_path();
}

}  // namespace vesk::bundler
