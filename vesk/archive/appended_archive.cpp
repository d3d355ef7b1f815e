// Appended-archive locator: finds the end record in the last 64 KiB of the
// file, derives the archive's base from it and hands the bytes from there to
// read_zip. The file is closed before read_zip runs. A file that cannot be
// read is an error, never "no archive": a bundle taken for a plain program
// would run its input as code.
#include "vesk/archive/appended_archive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/exe_dir.h"
#include "base/unique_fd.h"
#include "vesk/archive/own_image.h"

namespace vesk {
namespace {

constexpr long kEndSize = 22;
constexpr long kMaxTail = kEndSize + 65535;

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Throws with the errno of the call that failed; a read that came up short
// without one (the file shrank under us) counts as EIO.
[[noreturn]] void unreadable(const std::string& path) { throw UnreadableFile(path, errno ? errno : EIO); }

void read_at(std::FILE* f, long pos, std::vector<uint8_t>& buf, const std::string& path) {
  errno = 0;
  if (std::fseek(f, pos, SEEK_SET) != 0 || std::fread(buf.data(), 1, buf.size(), f) != buf.size())
    unreadable(path);
}

// The archive's bytes from its base to the end of the file; nothing when the
// file does not end with a usable end record.
std::optional<std::vector<uint8_t>> archive_bytes(const std::string& path) {
  errno = 0;
  base::UniqueFile f(std::fopen(path.c_str(), "rb"));
  if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) unreadable(path);
  const long size = std::ftell(f.get());
  if (size < 0) unreadable(path);
  if (size <= 21) return std::nullopt;

  const long tail = std::min(size, kMaxTail);
  std::vector<uint8_t> buf(size_t(tail), 0);
  read_at(f.get(), size - tail, buf, path);

  long found = -1;
  for (long i = tail - kEndSize; i >= 0; --i) {
    const uint8_t* p = buf.data() + i;
    if (u32(p) == 0x06054B50 && i + kEndSize + u16(p + 20) == tail) {
      found = i;
      break;
    }
  }
  if (found < 0) return std::nullopt;

  const uint64_t eocd = uint64_t(size - tail + found);
  const uint64_t span = uint64_t(u32(buf.data() + found + 12)) + u32(buf.data() + found + 16);
  if (span > eocd) return std::nullopt;
  const long base = long(eocd - span);

  std::vector<uint8_t> bytes(size_t(size - base), 0);
  read_at(f.get(), base, bytes, path);
  return bytes;
}

// How the running program's file compares with its ELF image.
enum class OwnFile { image_only, longer, unknown };

// The link reaches the running file even if it was renamed, and stat needs
// no read permission.
OwnFile own_file_extent() {
  struct stat st {};
  const std::optional<uint64_t> image = own_image_size();
  if (!image || ::stat("/proc/self/exe", &st) != 0) return OwnFile::unknown;
  if (uint64_t(st.st_size) == *image) return OwnFile::image_only;
  return uint64_t(st.st_size) > *image ? OwnFile::longer : OwnFile::unknown;
}

}  // namespace

UnreadableFile::UnreadableFile(const std::string& path, int error)
    : std::runtime_error("cannot read file: " + path + ": " + std::strerror(error)) {}

DamagedBundle::DamagedBundle(const std::string& path)
    : std::runtime_error(path + ": the archive appended to this program is cut short or damaged") {}

std::string self_exe_path() { return base::exe_path(); }

std::optional<std::vector<ZipEntry>> read_appended_archive(const std::string& path) {
  std::optional<std::vector<uint8_t>> bytes = archive_bytes(path);
  if (!bytes) return std::nullopt;
  return read_zip(bytes->data(), bytes->size());
}

std::optional<std::vector<ZipEntry>> read_own_archive(const std::string& exe) {
  std::optional<std::vector<ZipEntry>> archive;
  try {
    archive = read_appended_archive(exe);
  } catch (const UnreadableFile&) {
    // Allowed to run but not to read its file (mode 0711): a file that ends
    // where the image ends has nothing appended.
    if (own_file_extent() == OwnFile::image_only) return std::nullopt;
    throw;
  }
  // Bytes after the image with no archive to read are a bundle cut short or
  // damaged on its way; run as the bare interpreter it would take its
  // arguments and its input for code.
  if (!archive && own_file_extent() == OwnFile::longer) throw DamagedBundle(exe);
  return archive;
}

}  // namespace vesk
