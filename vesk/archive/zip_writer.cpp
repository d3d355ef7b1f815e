// ZIP writer. The limits of the 16- and 32-bit fields are checked when a
// member is added, before anything changes, so finish() can only ever write
// an archive that the reader accepts.
#include "vesk/archive/zip_writer.h"

#include <algorithm>
#include <stdexcept>

#include "vesk/archive/crc32.h"
#include "vesk/archive/deflate.h"

namespace vesk {
namespace {

constexpr uint16_t kVersion = 20;
constexpr uint16_t kFlagUtf8 = 0x0800;
constexpr uint16_t kDosDate = 0x5421;  // 2022-01-01
constexpr uint64_t kLocalSize = 30;
constexpr uint64_t kCentralSize = 46;
constexpr size_t kMaxMembers = 0xFFFF;
constexpr uint64_t kMax32 = 0xFFFFFFFF;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

uint64_t central_directory_size(const std::vector<ZipWriter::Member>& members) {
  uint64_t total = 0;
  for (const auto& m : members) total += kCentralSize + m.name.size();
  return total;
}

}  // namespace

void append_u16le(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void append_u32le(std::vector<uint8_t>& out, uint32_t v) {
  append_u16le(out, uint16_t(v));
  append_u16le(out, uint16_t(v >> 16));
}

namespace {

// The run of fields a local header and a central one have in common: from
// the flags to the name's length.
void append_shared_fields(std::vector<uint8_t>& out, const ZipWriter::Member& m) {
  append_u16le(out, kFlagUtf8);
  append_u16le(out, m.method);
  append_u16le(out, 0);  // time
  append_u16le(out, kDosDate);
  append_u32le(out, m.crc);
  append_u32le(out, m.compressed_size);
  append_u32le(out, m.uncompressed_size);
  append_u16le(out, uint16_t(m.name.size()));
}

}  // namespace

void ZipWriter::add(const std::string& raw_name, const uint8_t* data, size_t size) {
  std::string name = raw_name;
  std::replace(name.begin(), name.end(), '\\', '/');
  if (members.size() >= kMaxMembers) fail("zip: too many members (at most 65535)");
  if (name.size() > 0xFFFF) fail("zip: member name longer than 65535 bytes");
  if (size > kDeflateMaxInput) fail("zip: member too large (2 GiB or more): " + name);

  Member m;
  m.crc = size ? crc32(data, size) : 0;
  std::vector<uint8_t> packed = deflate_fixed(data, size);
  if (packed.size() < size) {
    m.method = 8;
    m.data = std::move(packed);
  } else {
    m.method = 0;
    m.data.assign(data, data + size);
  }

  // The next offset doubles as the central directory's offset, and every
  // field of the end record must still fit in 32 bits.
  const uint64_t next = uint64_t(offset) + kLocalSize + name.size() + m.data.size();
  // A central header is 16 bytes longer than a local one, so its total stays
  // below next + 16 per member; only near the limit is it worth summing.
  const uint64_t count = members.size() + 1;
  const bool cd_too_big =
      next + 16 * count > kMax32 &&
      central_directory_size(members) + kCentralSize + name.size() > kMax32;
  if (next > kMax32 || cd_too_big)
    fail("zip: archive would exceed 4 GiB at member " + name);

  m.name = std::move(name);
  m.compressed_size = uint32_t(m.data.size());
  m.uncompressed_size = uint32_t(size);
  m.local_header_offset = offset;
  offset = uint32_t(next);
  members.push_back(std::move(m));
}

void ZipWriter::add_bytes(const std::string& name, const std::vector<uint8_t>& data) {
  add(name, data.data(), data.size());
}

std::vector<uint8_t> ZipWriter::finish() const {
  std::vector<uint8_t> out;
  out.reserve(size_t(offset) + size_t(central_directory_size(members)) + 22);
  for (const Member& m : members) {
    append_u32le(out, 0x04034B50);
    append_u16le(out, kVersion);
    append_shared_fields(out, m);
    append_u16le(out, 0);  // extra
    out.insert(out.end(), m.name.begin(), m.name.end());
    out.insert(out.end(), m.data.begin(), m.data.end());
  }
  const uint32_t cd_offset = uint32_t(out.size());
  for (const Member& m : members) {
    append_u32le(out, 0x02014B50);
    append_u16le(out, kVersion);  // made by
    append_u16le(out, kVersion);
    append_shared_fields(out, m);
    for (int k = 0; k < 4; ++k) append_u16le(out, 0);  // extra, comment, disk, internal
    append_u32le(out, 0);                               // external attributes
    append_u32le(out, m.local_header_offset);
    out.insert(out.end(), m.name.begin(), m.name.end());
  }
  const uint32_t cd_size = uint32_t(out.size() - cd_offset);
  append_u32le(out, 0x06054B50);
  append_u16le(out, 0);
  append_u16le(out, 0);
  append_u16le(out, uint16_t(members.size()));
  append_u16le(out, uint16_t(members.size()));
  append_u32le(out, cd_size);
  append_u32le(out, cd_offset);
  append_u16le(out, 0);
  return out;
}

}  // namespace vesk
