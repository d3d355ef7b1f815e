// ZIP reader. All positions are 64-bit sums of the 16- and 32-bit header
// fields, so no hostile field can wrap a bounds check; a deflated member is
// never expanded beyond its announced size plus one byte.
#include "vesk/archive/zip_reader.h"

#include <algorithm>
#include <stdexcept>

#include "vesk/archive/crc32.h"
#include "vesk/archive/inflate.h"

namespace vesk {
namespace {

constexpr uint32_t kLocalSig = 0x04034B50;
constexpr uint32_t kCentralSig = 0x02014B50;
constexpr uint32_t kEndSig = 0x06054B50;
constexpr uint64_t kEndSize = 22;
constexpr uint64_t kCentralSize = 46;
constexpr uint64_t kLocalSize = 30;
constexpr uint64_t kMaxTail = kEndSize + 65535;

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// Position of the end record whose comment reaches exactly to the end, the
// one nearest to the end; nothing when none does.
std::optional<uint64_t> find_end_record(const uint8_t* data, uint64_t size) {
  uint64_t lowest = size > kMaxTail ? size - kMaxTail : 0;
  for (uint64_t i = size - kEndSize + 1; i-- > lowest;) {
    const uint8_t* p = data + i;
    if (u32(p) == kEndSig && i + kEndSize + u16(p + 20) == size) return i;
  }
  return std::nullopt;
}

std::vector<uint8_t> member_data(const uint8_t* payload, uint16_t method, uint64_t csize,
                                 uint64_t usize, const std::string& name) {
  if (method == 0) {
    if (csize != usize) fail("zip: stored size mismatch for " + name);
    return std::vector<uint8_t>(payload, payload + csize);
  }
  if (method == 8) {
    // The limit keeps a small hostile member from expanding without bound;
    // one byte more than announced is enough to know the size is wrong.
    std::vector<uint8_t> out = inflate(payload, csize, usize + 1);
    if (out.size() != usize) fail("zip: inflated size mismatch for " + name);
    return out;
  }
  fail("zip: unsupported compression method " + std::to_string(method) + " for " + name);
}

}  // namespace

std::optional<std::vector<ZipEntry>> read_zip(const uint8_t* data, size_t size_in) {
  const uint64_t size = size_in;
  if (data == nullptr || size < kEndSize) return std::nullopt;
  std::optional<uint64_t> found = find_end_record(data, size);
  if (!found) return std::nullopt;
  const uint64_t eocd = *found;
  const uint8_t* end = data + eocd;
  if (u16(end + 4) != 0 || u16(end + 6) != 0 || u16(end + 8) != u16(end + 10))
    return std::nullopt;
  const uint64_t total = u16(end + 10);
  const uint64_t cd_size = u32(end + 12);
  const uint64_t cd_offset = u32(end + 16);
  const uint64_t span = cd_size + cd_offset;
  if (span > eocd) return std::nullopt;
  const uint64_t base = eocd - span;
  const uint64_t cd_start = base + cd_offset;

  std::vector<ZipEntry> entries;
  if (total == 0) return entries;
  if (cd_start + kCentralSize > eocd || u32(data + cd_start) != kCentralSig)
    return std::nullopt;

  // Every member must own its bytes: entries that share them would cost
  // their expansion once per entry (a small archive asking for gigabytes).
  // Checked before any member is expanded.
  struct Span {
    uint64_t from, to;
    std::string name;
  };
  std::vector<Span> spans;
  spans.reserve(total);
  uint64_t at = cd_start;
  for (uint64_t k = 0; k < total; ++k) {
    if (at + kCentralSize > eocd || u32(data + at) != kCentralSig)
      fail("zip: invalid central directory header");
    const uint8_t* h = data + at;
    const uint64_t name_len = u16(h + 28);
    const uint64_t next = at + kCentralSize + name_len + u16(h + 30) + u16(h + 32);
    if (next > eocd) fail("zip: truncated central directory entry");
    // A broken local header or payload is reported by the reading below.
    const uint64_t local = base + u32(h + 42);
    at = next;
    if (local + kLocalSize > cd_start || u32(data + local) != kLocalSig) continue;
    const uint64_t to = local + kLocalSize + u16(data + local + 26) + u16(data + local + 28) + u32(h + 20);
    if (to > cd_start) continue;
    spans.push_back({local, to, std::string(reinterpret_cast<const char*>(h + kCentralSize), name_len)});
  }
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
  for (size_t k = 1; k < spans.size(); ++k) {
    if (spans[k].from < spans[k - 1].to) {
      std::string name = spans[k].name;
      std::replace(name.begin(), name.end(), '\\', '/');
      fail("zip: member data overlaps another member for " + name);
    }
  }

  at = cd_start;
  for (uint64_t k = 0; k < total; ++k) {
    if (at + kCentralSize > eocd || u32(data + at) != kCentralSig)
      fail("zip: invalid central directory header");
    const uint8_t* h = data + at;
    const uint16_t method = u16(h + 10);
    const uint32_t crc = u32(h + 16);
    const uint64_t csize = u32(h + 20);
    const uint64_t usize = u32(h + 24);
    const uint64_t name_len = u16(h + 28);
    const uint64_t next = at + kCentralSize + name_len + u16(h + 30) + u16(h + 32);
    if (next > eocd) fail("zip: truncated central directory entry");

    std::string name(reinterpret_cast<const char*>(h + kCentralSize), name_len);
    std::replace(name.begin(), name.end(), '\\', '/');

    const uint64_t local = base + u32(h + 42);
    if (local + kLocalSize > cd_start || u32(data + local) != kLocalSig)
      fail("zip: invalid local file header for " + name);
    const uint64_t start = local + kLocalSize + u16(data + local + 26) + u16(data + local + 28);
    if (start + csize > cd_start) fail("zip: payload out of bounds for " + name);

    if (!name.empty() && name.back() == '/') {
      at = next;
      continue;
    }
    std::vector<uint8_t> bytes = member_data(data + start, method, csize, usize, name);
    if (crc32(bytes.data(), bytes.size()) != crc) fail("zip: CRC-32 mismatch for " + name);
    entries.push_back({std::move(name), std::move(bytes)});
    at = next;
  }
  return entries;
}

}  // namespace vesk
