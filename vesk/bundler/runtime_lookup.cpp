// Interpreter lookup. Candidates are not checked for being executable or
// for being a Vesk interpreter at all; the caller refuses bundles.
#include "vesk/bundler/runtime_lookup.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "vesk/archive/appended_archive.h"

namespace vesk::bundler {
namespace {

namespace fs = std::filesystem;

bool is_regular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(fs::status(p, ec));
}

std::optional<std::string> on_path() {
  const char* env = std::getenv("PATH");
  if (!env) return std::nullopt;
  std::string_view rest = env;
  while (true) {
    const size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty()) {
      const fs::path candidate = fs::path(dir) / "vesk";
      if (is_regular(candidate)) return candidate.string();
    }
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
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
