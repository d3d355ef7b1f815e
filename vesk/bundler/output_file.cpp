// Bundle output. The temporary file is created exclusively next to the file
// it replaces (same file system, so the rename is atomic) and removed on
// every path that does not end in that rename.
#include "vesk/bundler/output_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk::bundler {
namespace {

namespace fs = std::filesystem;

class TempFile {
public:
  explicit TempFile(const fs::path& target) : path_(target.string() + ".tmp.XXXXXX") {
    fd_ = ::mkstemp(path_.data());
    created_ = fd_ >= 0;
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !committed_) ::unlink(path_.c_str());
  }

  bool created() const { return created_; }

  bool write_all(std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }

  // mkstemp made the file 0600; a failure here only costs the x bits.
  void make_executable() { (void)::fchmod(fd_, 0755); }

  // Flushes to disk, closes and replaces the target.
  bool commit(const fs::path& target) {
    if (::fsync(fd_) != 0) return false;
    if (::close(std::exchange(fd_, -1)) != 0) return false;
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    committed_ = true;
    return true;
  }

private:
  std::string path_;
  int fd_ = -1;
  bool created_ = false;
  bool committed_ = false;
};

// Where the bytes really go: writing through a symbolic link replaces the
// file it names, not the link.
fs::path resolve_target(const std::string& out_path) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(out_path, ec))) {
    fs::path real = fs::canonical(out_path, ec);
    if (!ec) return real;
  }
  return fs::path(out_path);
}

}  // namespace

WriteResult write_bundle(const std::string& out_path, std::span<const uint8_t> runtime,
                         std::span<const uint8_t> archive) {
  if (out_path.empty()) return WriteResult::cannot_create;
  const fs::path target = resolve_target(out_path);
  // A rename would replace a directory, device or pipe by a file; such a
  // target is refused as one that cannot be created.
  std::error_code ec;
  const fs::file_status st = fs::status(target, ec);
  if (!ec && fs::exists(st) && !fs::is_regular_file(st)) return WriteResult::cannot_create;

  TempFile tmp(target);
  if (!tmp.created()) return WriteResult::cannot_create;
  if (!tmp.write_all(runtime) || !tmp.write_all(archive)) return WriteResult::write_failed;
  tmp.make_executable();
  if (!tmp.commit(target)) return WriteResult::write_failed;
  return WriteResult::ok;
}

}  // namespace vesk::bundler
