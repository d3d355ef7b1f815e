// Building a ZIP archive in memory for the bundler: members are deflated
// when that makes them smaller, offsets count from the archive's first byte
// so the result can be appended to any executable. No ZIP64: input the
// format cannot hold is refused with std::runtime_error "zip: ...".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

void append_u16le(std::vector<uint8_t>& out, uint16_t v);
void append_u32le(std::vector<uint8_t>& out, uint32_t v);

struct ZipWriter {
  struct Member {
    std::string name;
    uint16_t method = 0;  // 8 deflated, 0 stored
    uint32_t crc = 0;
    uint32_t compressed_size = 0;
    uint32_t uncompressed_size = 0;
    uint32_t local_header_offset = 0;
    std::vector<uint8_t> data;
  };

  std::vector<Member> members;
  uint32_t offset = 0;  // where the next local header goes

  // Appends one member; "\" in the name becomes "/". Throws, leaving the
  // writer unchanged, when the member would not fit the format.
  void add(const std::string& name, const uint8_t* data, size_t size);
  void add_bytes(const std::string& name, const std::vector<uint8_t>& data);

  // The whole archive; the writer is not changed.
  std::vector<uint8_t> finish() const;
};

}  // namespace vesk
