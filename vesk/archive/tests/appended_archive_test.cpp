// The locator on real files: archives appended to other bytes, files that
// carry none, and the running executable's own path.
#include "vesk/archive/appended_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "vesk/archive/own_image.h"
#include "vesk/archive/zip_writer.h"
#include "testing/fixtures.h"

namespace vesk {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

using testing_support::TempDir;

// Builds the string from the byte range, so zero bytes are kept; the returned path is what each
// test passes to read_appended_archive.
std::string write_bytes(const TempDir& dir, const std::string& name, const Bytes& bytes) {
  return dir.write(name, std::string(bytes.begin(), bytes.end()));
}

// Two members in a fixed order, main.vsk with 500 bytes of 'm', then .vesk_entry holding the name
// main.vsk, so the tests can index them as 0 and 1.
Bytes archive() {
  ZipWriter w;
  w.add_bytes("main.vsk", Bytes(500, 'm'));
  w.add_bytes(".vesk_entry", {'m', 'a', 'i', 'n', '.', 'v', 's', 'k'});
  return w.finish();
}

TEST(AppendedArchive, FoundAfterAnyPrefix) {
  TempDir dir("vesk-archive");
  // 0xCC filler ahead of the archive: none, one byte, and 70000 bytes, more than a 16-bit field
  // can count.
  for (size_t prefix : {size_t(0), size_t(1), size_t(70000)}) {
    Bytes file(prefix, 0xCC);
    Bytes a = archive();
    file.insert(file.end(), a.begin(), a.end());
    auto got = read_appended_archive(write_bytes(dir, "exe", file));
    ASSERT_TRUE(got) << prefix;
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ((*got)[0].data, Bytes(500, 'm'));
    EXPECT_EQ((*got)[1].name, ".vesk_entry");
  }
}

TEST(AppendedArchive, EmptyArchive) {
  TempDir dir("vesk-archive");
  // An archive with no members still ends in an end record, so it is found and yields an empty
  // list, not nothing.
  auto got = read_appended_archive(write_bytes(dir, "exe", ZipWriter().finish()));
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->empty());
}

TEST(AppendedArchive, NoArchive) {
  TempDir dir("vesk-archive");
  Bytes padded = archive();
  // One byte after the end record means the archive no longer ends the file, so it must not be
  // found.
  padded.push_back('\n');
  EXPECT_FALSE(read_appended_archive(write_bytes(dir, "short", Bytes(21, 0))));
  EXPECT_FALSE(read_appended_archive(write_bytes(dir, "plain", Bytes(5000, 'p'))));
  EXPECT_FALSE(read_appended_archive(write_bytes(dir, "padded", padded)));
}

// A file that cannot be read may still be a bundle: an error, never "no
// archive". How a directory fails depends on its file system.
TEST(AppendedArchive, UnreadableFileIsAnError) {
  TempDir dir("vesk-archive");
  const struct {
    std::string path;
    std::string message_start;
  } cases[] = {
      {dir.path() + "/missing", "cannot read file: " + dir.path() + "/missing: No such file or directory"},
      {dir.path(), "cannot read file: " + dir.path() + ": "},
  };
  for (const auto& c : cases) {
    try {
      read_appended_archive(c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const UnreadableFile& e) {
      // rfind from position 0 matches only at the start, so this checks the message begins with
      // message_start; the directory case pins only the prefix because the reason after it varies.
      EXPECT_EQ(std::string(e.what()).rfind(c.message_start, 0), 0u) << e.what();
    }
  }
}

TEST(AppendedArchive, MemberErrorsPropagate) {
  TempDir dir("vesk-archive");
  Bytes bad = archive();
  // Takes the end record to be the last 22 bytes; its bytes 16 and 17 hold the central directory
  // offset, little-endian, counted from the archive start before the 100-byte prefix goes in.
  const size_t end = bad.size() - 22;
  const size_t cd = bad[end + 16] | bad[end + 17] << 8;
  bad[cd + 16] ^= 1;  // CRC-32 of main.vsk
  Bytes file(100, 0);
  file.insert(file.end(), bad.begin(), bad.end());
  try {
    read_appended_archive(write_bytes(dir, "bad", file));
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "zip: CRC-32 mismatch for main.vsk");
  }
}

TEST(AppendedArchive, SelfExePath) {
  std::string p = self_exe_path();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.front(), '/');
  EXPECT_TRUE(fs::equivalent(p, "/proc/self/exe"));
}

// Nothing follows the image of a program that carries no archive.
TEST(AppendedArchive, OwnImageFillsOwnFile) {
  const std::optional<uint64_t> image = own_image_size();
  ASSERT_TRUE(image);
  // Equality needs the headers to cover every byte of this test binary's file, the section header
  // table included.
  EXPECT_EQ(*image, fs::file_size("/proc/self/exe"));
}

}  // namespace
}  // namespace vesk
