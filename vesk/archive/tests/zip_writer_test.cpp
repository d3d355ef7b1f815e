// The ZIP writer: pinned layouts, stored-or-deflated choice, the limits of
// the format's fields, and round trips through the reader.
#include "vesk/archive/zip_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>

#include "vesk/archive/crc32.h"
#include "vesk/archive/deflate.h"
#include "vesk/archive/zip_reader.h"
#include "testing/fixtures.h"

namespace vesk {
namespace {

using testing_support::error_of;

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// The top byte is widened before the shift, so a value of 0x80 or more does not shift into the
// sign bit of int.
uint32_t u32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t u16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

Bytes random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(rng());
  return b;
}

// With no members, the archive is only the 22-byte end record: its signature followed by zero
// counts, sizes, offset and comment length.
TEST(ZipWriter, EmptyArchiveIsTheBareEndRecord) {
  Bytes want = {0x50, 0x4B, 0x05, 0x06};
  want.resize(22, 0);
  EXPECT_EQ(ZipWriter().finish(), want);
}

TEST(ZipWriter, OffsetsOfTwoStoredMembers) {
  ZipWriter w;
  w.add_bytes("five5", random_bytes(10, 1));
  w.add_bytes("seven77", random_bytes(20, 2));
  ASSERT_EQ(w.members[0].method, 0);
  ASSERT_EQ(w.members[1].method, 0);
  EXPECT_EQ(w.members[0].local_header_offset, 0u);
  // 45 = 30 local header bytes + 5 name bytes + 10 data bytes; the running offset of 102 adds 30 +
  // 7 + 20 for the second member.
  EXPECT_EQ(w.members[1].local_header_offset, 45u);
  EXPECT_EQ(w.offset, 102u);
  Bytes z = w.finish();
  // Each central header takes 46 bytes plus its name, and the 22-byte end record follows.
  ASSERT_EQ(z.size(), 102u + 46 + 5 + 46 + 7 + 22);
  const size_t end = z.size() - 22;
  EXPECT_EQ(u32(z, end), 0x06054B50u);
  EXPECT_EQ(u16(z, end + 8), 2);
  EXPECT_EQ(u16(z, end + 10), 2);
  EXPECT_EQ(u32(z, end + 12), 46u + 5 + 46 + 7);
  EXPECT_EQ(u32(z, end + 16), 102u);
  // Second central header: the fields as written.
  const size_t cd2 = 102 + 46 + 5;
  EXPECT_EQ(u32(z, cd2), 0x02014B50u);
  EXPECT_EQ(u16(z, cd2 + 4), 20);
  EXPECT_EQ(u16(z, cd2 + 6), 20);
  // 0x0800 is general purpose bit 11, which the ZIP format uses to mark names as UTF-8.
  EXPECT_EQ(u16(z, cd2 + 8), 0x0800);
  EXPECT_EQ(u16(z, cd2 + 14), 0x5421);
  EXPECT_EQ(u32(z, cd2 + 16), w.members[1].crc);
  EXPECT_EQ(u32(z, cd2 + 20), 20u);
  EXPECT_EQ(u32(z, cd2 + 24), 20u);
  EXPECT_EQ(u32(z, cd2 + 42), 45u);
  // Second local header.
  EXPECT_EQ(u32(z, 45), 0x04034B50u);
  // This is the local name length ("seven77" is 7 bytes); the extra field length that follows is
  // 0.
  EXPECT_EQ(u16(z, 45 + 26), 7);
  EXPECT_EQ(u16(z, 45 + 28), 0);
}

TEST(ZipWriter, StoredOrDeflated) {
  ZipWriter w;
  const Bytes four = text("aaaa"), five = text("aaaaa");
  // Deflating "aaaa" gives 4 bytes, no saving, so it is stored; "aaaaa" also deflates to 4 bytes,
  // fewer than 5, so it is deflated.
  ASSERT_EQ(deflate_fixed(four.data(), 4).size(), 4u);  // exactly as long
  w.add_bytes("a", {0x41});
  w.add_bytes("four", four);
  w.add_bytes("five", five);
  w.add_bytes("empty", {});
  w.add_bytes("dir\\a.vsk", {});
  w.add_bytes("./a.vsk", {});
  EXPECT_EQ(w.members[0].method, 0);
  EXPECT_EQ(w.members[0].data, Bytes{0x41});
  EXPECT_EQ(w.members[1].method, 0);
  EXPECT_EQ(w.members[2].method, 8);
  EXPECT_EQ(w.members[2].compressed_size, 4u);
  EXPECT_EQ(w.members[2].uncompressed_size, 5u);
  EXPECT_EQ(w.members[3].method, 0);
  // The CRC-32 of no bytes is 0.
  EXPECT_EQ(w.members[3].crc, 0u);
  EXPECT_EQ(w.members[3].compressed_size, 0u);
  EXPECT_TRUE(w.members[3].data.empty());
  EXPECT_EQ(w.members[4].name, "dir/a.vsk");
  // The writer turns backslashes into "/" but does not normalize the path, so "./" stays.
  EXPECT_EQ(w.members[5].name, "./a.vsk");
}

TEST(ZipWriter, RoundTripThroughTheReader) {
  ZipWriter w;
  std::vector<std::pair<std::string, Bytes>> in = {
      {"main.vsk", text(std::string(2000, 'x') + "tail")},
      {"lib/util.vsk", random_bytes(3000, 3)},
      {"", {}},
      {"lib\\deep\\m.vsk", text("dup dup")},
  };
  for (auto& [name, data] : in) w.add_bytes(name, data);
  Bytes z = w.finish();
  EXPECT_EQ(w.finish(), z);  // finish leaves the writer as it was
  auto got = read_zip(z.data(), z.size());
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), in.size());
  for (size_t k = 0; k < in.size(); ++k) {
    std::string name = in[k].first;
    // The expected names get the same backslash conversion. The empty name survives the reader,
    // which skips only names ending in "/".
    for (char& c : name) c = c == '\\' ? '/' : c;
    EXPECT_EQ((*got)[k].name, name);
    EXPECT_EQ((*got)[k].data, in[k].second);
  }
}

TEST(ZipWriter, RefusesWhatTheFormatCannotHold) {
  ZipWriter w;
  const uint8_t byte = 0;
  // 1 << 31 = 2147483648 is the first size refused.
  EXPECT_EQ(error_of([&] { w.add("big", &byte, size_t(1) << 31); }),
            "zip: member too large (2 GiB or more): big");
  EXPECT_EQ(error_of([&] { w.add_bytes(std::string(65536, 'n'), {}); }),
            "zip: member name longer than 65535 bytes");
  // A name of 65535 bytes fits the 16-bit length field; the member count of 1 shows that the
  // refused calls added nothing.
  EXPECT_NO_THROW(w.add_bytes(std::string(65535, 'n'), {}));
  EXPECT_EQ(w.members.size(), 1u);

  ZipWriter near;
  // A stored member "a" of 10 bytes needs 30 + 1 + 10 = 41 bytes and ends exactly at 0xFFFFFFFF;
  // 11 bytes would go one byte past.
  near.offset = 0xFFFFFFFFu - 41;  // room for 30 + 1 + 10 bytes, not 11
  const Bytes ten = random_bytes(10, 4), eleven = random_bytes(11, 5);
  EXPECT_EQ(error_of([&] { near.add_bytes("a", eleven); }), "zip: archive would exceed 4 GiB at member a");
  EXPECT_TRUE(near.members.empty());
  // The refused add leaves both members and offset unchanged.
  EXPECT_EQ(near.offset, 0xFFFFFFFFu - 41);
  EXPECT_NO_THROW(near.add_bytes("a", ten));
  EXPECT_EQ(near.offset, 0xFFFFFFFFu);
  // Even an empty member with an empty name needs a 30-byte local header, so nothing more fits;
  // the message ends with that empty name.
  EXPECT_EQ(error_of([&] { near.add_bytes("", {}); }), "zip: archive would exceed 4 GiB at member ");
}

TEST(ZipWriter, AtMost65535Members) {
  ZipWriter w;
  // The 16-bit member count in the end record caps an archive at 65535 members, and the reader
  // gets all of them back.
  for (int k = 0; k < 65535; ++k) w.add("", nullptr, 0);
  EXPECT_EQ(error_of([&] { w.add("one-more", nullptr, 0); }), "zip: too many members (at most 65535)");
  EXPECT_EQ(w.members.size(), 65535u);
  Bytes z = w.finish();
  auto got = read_zip(z.data(), z.size());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), 65535u);
}

}  // namespace
}  // namespace vesk
