// ZIP reading: what counts as no archive, every member error with its exact
// text, hostile sizes and offsets, and oversized deflated members.
#include "vesk/archive/zip_reader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "vesk/archive/crc32.h"
#include "vesk/archive/deflate.h"
#include "vesk/archive/zip_writer.h"
#include "testing/fixtures.h"

namespace vesk {
namespace {

using testing_support::error_of;

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, uint16_t(v));
  put16(b, at + 2, uint16_t(v >> 16));
}

Bytes empty_end_record(uint16_t comment = 0) {
  Bytes b;
  append_u32le(b, 0x06054B50);
  for (int k = 0; k < 8; ++k) append_u16le(b, 0);
  append_u16le(b, comment);
  return b;
}

// Two stored members "a.txt" = "hello" and "b.txt" = "world!" with the
// layout: local headers at 0 and 40, central headers at 81 and 132, end
// record at 183.
Bytes two_members() {
  ZipWriter w;
  w.add_bytes("a.txt", text("hello"));
  w.add_bytes("b.txt", text("world!"));
  return w.finish();
}
constexpr size_t kCd1 = 81, kCd2 = 132, kEnd = 183;

std::optional<std::vector<ZipEntry>> read(const Bytes& b) { return read_zip(b.data(), b.size()); }

std::string read_error(const Bytes& b) {
  return error_of([&] { read(b); });
}

// Central entries that share member bytes would expand them once each: a
// few kilobytes asking for gigabytes. They are refused before any expanding.
TEST(ZipReaderOverlap, EntriesSharingBytesAreRefused) {
  Bytes b = two_members();
  // The second central header becomes a copy of the first (same name
  // length), so both entries point at the first member.
  std::copy(b.begin() + kCd1, b.begin() + kCd2, b.begin() + kCd2);
  EXPECT_EQ(read_error(b), "zip: member data overlaps another member for a.txt");
  // An entry whose local header starts inside another member's data.
  Bytes c = two_members();
  put32(c, kCd2 + 42, 31);
  EXPECT_NE(read_error(c), "no error");
  // Untouched, both read.
  ASSERT_TRUE(read(two_members()));
  EXPECT_EQ(read(two_members())->size(), 2u);
}

TEST(ZipReader, LayoutOfTheTestArchive) {
  Bytes z = two_members();
  ASSERT_EQ(z.size(), kEnd + 22);
  auto got = read(z);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0].name, "a.txt");
  EXPECT_EQ((*got)[0].data, text("hello"));
  EXPECT_EQ((*got)[1].name, "b.txt");
  EXPECT_EQ((*got)[1].data, text("world!"));
}

TEST(ZipReader, NoArchive) {
  Bytes damaged_first = two_members();
  damaged_first[kCd1] ^= 0xFF;
  Bytes far_cd = two_members();
  put32(far_cd, kEnd + 16, kEnd);  // size + offset beyond the record
  Bytes wrapping = two_members();
  put32(wrapping, kEnd + 12, 0xFFFFFFFF);  // 32-bit sum would wrap to kCd1
  put32(wrapping, kEnd + 16, kCd1 + 1);
  Bytes disk = two_members();
  put16(disk, kEnd + 4, 1);
  Bytes start_disk = two_members();
  put16(start_disk, kEnd + 6, 1);
  Bytes counts = two_members();
  put16(counts, kEnd + 8, 1);
  Bytes trailing = two_members();
  trailing.push_back(0);
  Bytes cut_first = empty_end_record();
  put16(cut_first, 8, 1);
  put16(cut_first, 10, 1);

  struct Case {
    const char* what;
    Bytes in;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"21 bytes", Bytes(21, 0)},
      {"no end record", Bytes(100, 0x50)},
      {"bytes after the record", trailing},
      {"damaged first central header", damaged_first},
      {"directory beyond the record", far_cd},
      {"size and offset wrap in 32 bits", wrapping},
      {"other disk", disk},
      {"directory on another disk", start_disk},
      {"unequal counts", counts},
      {"first header cut off", cut_first},
  };
  for (const Case& c : cases) EXPECT_FALSE(read(c.in)) << c.what;
  EXPECT_FALSE(read_zip(nullptr, 100));
}

TEST(ZipReader, EndRecordAndComment) {
  auto empty = read(empty_end_record());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  // A comment that holds a stray end record of its own: only the real one
  // reaches exactly to the end.
  Bytes z = two_members();
  Bytes comment = empty_end_record(0);
  comment.insert(comment.end(), {'x', 'y'});
  put16(z, kEnd + 20, uint16_t(comment.size()));
  z.insert(z.end(), comment.begin(), comment.end());
  auto got = read(z);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), 2u);

  // The longest comment still fits in the searched tail.
  Bytes longest = two_members();
  put16(longest, kEnd + 20, 0xFFFF);
  longest.resize(longest.size() + 0xFFFF, 'c');
  got = read(longest);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), 2u);
}

TEST(ZipReader, BytesBeforeTheArchive) {
  Bytes z(1000, 0x7F);
  Bytes a = two_members();
  z.insert(z.end(), a.begin(), a.end());
  auto got = read(z);
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)[1].data, text("world!"));
}

TEST(ZipReader, MemberErrors) {
  struct Case {
    const char* what;
    size_t at;
    int width;
    uint32_t value;
    std::string error;
  };
  const Case cases[] = {
      {"second header signature", kCd2, 32, 0x12345678, "zip: invalid central directory header"},
      {"name runs past the record", kCd2 + 28, 16, 100, "zip: truncated central directory entry"},
      {"comment runs past the record", kCd2 + 32, 16, 1, "zip: truncated central directory entry"},
      {"local header offset", kCd2 + 42, 32, 41, "zip: invalid local file header for b.txt"},
      {"local header offset near 4 GiB", kCd2 + 42, 32, 0xFFFFFFF0, "zip: invalid local file header for b.txt"},
      {"local header in the directory", kCd2 + 42, 32, 60, "zip: invalid local file header for b.txt"},
      {"compressed size too big", kCd2 + 20, 32, 7, "zip: payload out of bounds for b.txt"},
      {"compressed size near 4 GiB", kCd2 + 20, 32, 0xFFFFFFFF, "zip: payload out of bounds for b.txt"},
      {"local name length", 40 + 26, 16, 0xFFFF, "zip: payload out of bounds for b.txt"},
      {"stored sizes differ", kCd2 + 24, 32, 5, "zip: stored size mismatch for b.txt"},
      {"method 12", kCd2 + 10, 16, 12, "zip: unsupported compression method 12 for b.txt"},
      {"crc", kCd2 + 16, 32, 1, "zip: CRC-32 mismatch for b.txt"},
  };
  for (const Case& c : cases) {
    Bytes z = two_members();
    if (c.width == 16)
      put16(z, c.at, uint16_t(c.value));
    else
      put32(z, c.at, c.value);
    EXPECT_EQ(read_error(z), c.error) << c.what;
  }
}

TEST(ZipReader, NamesDirectoriesAndEmptyMembers) {
  ZipWriter w;
  w.add_bytes("dir/", {});
  w.add_bytes("dir\\sub\\a.vsk", text("x"));
  w.add_bytes("empty", {});
  auto got = read(w.finish());
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0].name, "dir/sub/a.vsk");
  EXPECT_EQ((*got)[1].name, "empty");
  EXPECT_TRUE((*got)[1].data.empty());

  // The directory entry counts toward the total even though it is skipped.
  Bytes z = w.finish();
  put16(z, z.size() - 14, 2);
  put16(z, z.size() - 12, 2);
  got = read(z);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), 1u);

  ZipWriter nocrc;
  nocrc.add_bytes("e", {});
  Bytes bad = nocrc.finish();
  put32(bad, 31 + 16, 0xDEADBEEF);
  EXPECT_EQ(read_error(bad), "zip: CRC-32 mismatch for e");
}

// One deflated member "big" whose data are n zero bytes.
Bytes deflated_member(size_t n) {
  ZipWriter w;
  w.add_bytes("big", Bytes(n, 0));
  return w.finish();
}

TEST(ZipReader, InflatedSizeIsChecked) {
  const size_t n = 100000;
  Bytes z = deflated_member(n);
  const size_t cd = z.size() - 22 - 46 - 3;
  ASSERT_EQ(z[cd + 10], 8);
  auto got = read(z);
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)[0].data.size(), n);

  for (uint32_t announced : {uint32_t(n - 1), uint32_t(n + 1), 0u, 10u, 0xFFFFFFFFu}) {
    Bytes bad = z;
    put32(bad, cd + 24, announced);
    EXPECT_EQ(read_error(bad), "zip: inflated size mismatch for big") << announced;
  }
}

TEST(ZipReader, InflateErrorsPassThroughUnchanged) {
  Bytes z = deflated_member(1000);
  const size_t data_at = 30 + 3;
  z[data_at] |= 0x06;  // block type 3
  EXPECT_EQ(read_error(z), "inflate: reserved block type 3");
}

}  // namespace
}  // namespace vesk
