// Bundle output, through base's atomic file: a temporary file created
// exclusively next to the file it replaces (same file system, so the rename
// is atomic; through a symbolic link, next to the file the link names) and
// removed on every path that does not end in that rename.
#include "vesk/bundler/output_file.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/files.h"

namespace vesk::bundler {
namespace {

namespace fs = std::filesystem;

std::string_view as_text(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

WriteResult write_bundle(const std::string& out_path, std::span<const uint8_t> runtime,
                         std::span<const uint8_t> archive) {
  if (out_path.empty()) return WriteResult::cannot_create;
  // A rename would replace a directory, device or pipe by a file; such a
  // target is refused as one that cannot be created. So is a descriptor
  // link such as /dev/stdout (base refuses to follow it): even on a regular
  // file it would replace the file a shell redirected to, and the success
  // line would go into the bundle.
  std::error_code ec;
  const fs::file_status st = fs::status(out_path, ec);
  if (!ec && fs::exists(st) && !fs::is_regular_file(st)) return WriteResult::cannot_create;

  base::ReplaceOptions options;
  options.mode = 0755;
  options.exact_mode = true;
  options.sync_data = true;
  base::AtomicFile tmp;
  if (!tmp.open(out_path, options)) return WriteResult::cannot_create;
  if (!tmp.write(as_text(runtime)) || !tmp.write(as_text(archive)) || !tmp.commit())
    return WriteResult::write_failed;
  return WriteResult::ok;
}

}  // namespace vesk::bundler
