// Whole-file reads. The size comes from a seek to the end, so a file that
// shrinks while it is read would leave zeros behind; that is refused as a
// failed read instead of being bundled.
#include "vesk/bundler/file_bytes.h"

#include <cstdio>
#include <stdexcept>

#include "base/unique_fd.h"

namespace vesk::bundler {

std::vector<uint8_t> read_file_bytes(const std::string& path) {
  base::UniqueFile f(std::fopen(path.c_str(), "rb"));
  if (!f) throw std::runtime_error("cannot read file: " + path);
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return {};
  const long size = std::ftell(f.get());
  if (size <= 0) return {};
  if (std::fseek(f.get(), 0, SEEK_SET) != 0) throw std::runtime_error("cannot read file: " + path);
  std::vector<uint8_t> bytes(size_t(size), 0);
  if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
    throw std::runtime_error("cannot read file: " + path);
  return bytes;
}

}  // namespace vesk::bundler
