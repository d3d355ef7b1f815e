// Writing the bundled executable: interpreter bytes, then the archive,
// through a temporary file beside the target that replaces it only when
// complete, so a failure never leaves a partial bundle or loses the old one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vesk::bundler {

enum class WriteResult {
  ok,
  cannot_create,  // no temporary file beside the target, the target is no regular file or
                  // is reached through a descriptor link (/dev/stdout, /proc/self/fd/N)
  write_failed,   // writing, flushing or the final rename failed
};

// The result is left with mode 0755. On failure nothing is left behind.
WriteResult write_bundle(const std::string& out_path, std::span<const uint8_t> runtime,
                         std::span<const uint8_t> archive);

}  // namespace vesk::bundler
