// Reading a ZIP archive from memory into a member list: stored and deflated
// members, CRC-32 checked. No ZIP64. Container problems give no archive;
// damaged members throw std::runtime_error "zip: ...".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

// One member as read; name uses "/" between directories.
struct ZipEntry {
  std::string name;
  std::vector<uint8_t> data;
};

// Reads the archive that ends exactly at data + size (other bytes may come
// before it). Nothing when there is no usable end record and first central
// header; directory entries are left out.
std::optional<std::vector<ZipEntry>> read_zip(const uint8_t* data, size_t size);

}  // namespace vesk
