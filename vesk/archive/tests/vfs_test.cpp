// The bundled-archive file system: the normal form of paths, lookups on an
// inactive and a loaded Vfs, directory listing and duplicate members.
#include "vesk/archive/vfs.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

std::vector<ZipEntry> entries(const Strings& names) {
  std::vector<ZipEntry> out;
  for (const auto& n : names) out.push_back({n, Bytes(n.begin(), n.end())});
  return out;
}

TEST(Vfs, Normalize) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"/", ""},
      {"./", ""},
      {"..", ""},
      {"../a", "a"},
      {"a/../../b", "b"},
      {"a/b/..", "a"},
      {"a//b/./c/", "a/b/c"},
      {"/abs/x.vsk", "abs/x.vsk"},
      {"dir\\sub\\m.vsk", "dir/sub/m.vsk"},
      {"C:\\x", "C:/x"},
      {".../.hidden", ".../.hidden"},
      {"a/./../b/.", "b"},
  };
  // The cases show the rules: a leading ".." is dropped because there is nothing to climb out of,
  // and backslashes become "/" before the path is split. "C:" and "..." are ordinary segments
  // because neither is "." nor "..".
  for (auto [in, want] : cases) EXPECT_EQ(Vfs::normalize(in), want) << in;
}

TEST(Vfs, InactiveFindsNothing) {
  Vfs v;
  // The maps are filled directly, bypassing load, so active stays false and every lookup below
  // must still fail.
  v.files["a.vsk"] = {1};  // even with content, inactive means empty
  v.names = {"a.vsk"};
  for (const char* p : {"", "a.vsk"}) {
    EXPECT_FALSE(v.has(p));
    EXPECT_FALSE(v.is_dir(p));
    EXPECT_FALSE(v.read(p));
    EXPECT_FALSE(v.read_text(p));
    EXPECT_TRUE(v.list_dir(p).empty());
  }
  EXPECT_TRUE(v.source_files().empty());
}

TEST(Vfs, LookupsAndListing) {
  Vfs v;
  v.load(entries({"app/main.vsk", "app/lib/u.vsk", "README", "Zeta"}));
  // "app" exists only as the directory above members, and has matches member paths alone.
  EXPECT_FALSE(v.has("app"));
  EXPECT_TRUE(v.has("./app//main.vsk"));
  EXPECT_TRUE(v.has("/app/lib/../main.vsk"));
  EXPECT_FALSE(v.has(""));
  EXPECT_TRUE(v.is_dir("app"));
  EXPECT_TRUE(v.is_dir("app/"));
  // The empty path is the root, which counts as a directory whenever the Vfs is loaded.
  EXPECT_TRUE(v.is_dir(""));
  // is_dir adds "/" before comparing prefixes, so "ap" does not match "app/main.vsk".
  EXPECT_FALSE(v.is_dir("ap"));
  EXPECT_FALSE(v.is_dir("README"));
  EXPECT_FALSE(v.is_dir("app/main.vsk"));

  // Entries come back sorted by byte value, so uppercase names come first, and "app" appears once
  // although two members lie below it.
  EXPECT_EQ(v.list_dir(""), (Strings{"README", "Zeta", "app"}));
  EXPECT_EQ(v.list_dir("./app/"), (Strings{"lib", "main.vsk"}));
  EXPECT_TRUE(v.list_dir("app/main.vsk").empty());
  EXPECT_TRUE(v.list_dir("nope").empty());

  auto bytes = v.read("app\\lib\\u.vsk");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, Bytes({'a', 'p', 'p', '/', 'l', 'i', 'b', '/', 'u', '.', 'v', 's', 'k'}));
  EXPECT_FALSE(v.read("app"));
}

TEST(Vfs, SourceFiles) {
  Vfs v;
  v.load(entries({"main.VSK", "notes.txt", "x.vskx", ".vsk", "lib/a.vsk", "vsk", "b.Vsk"}));
  // The expected list keeps archive order and takes the extension in any letter case; "x.vskx" and
  // a bare "vsk" are left out.
  EXPECT_EQ(v.source_files(), (Strings{"main.VSK", ".vsk", "lib/a.vsk", "b.Vsk"}));
}

TEST(Vfs, DuplicatesAndEmptyPaths) {
  Vfs v;
  // "./a.vsk" normalizes to "a.vsk", so its bytes replace the first member's while "a.vsk" keeps
  // its first place in names. "./" and ".." normalize to empty and are skipped.
  v.load({{"a.vsk", {1}}, {"b.vsk", {}}, {"./a.vsk", {2}}, {"./", {3}}, {"..", {4}}});
  EXPECT_EQ(v.names, (Strings{"a.vsk", "b.vsk"}));
  EXPECT_EQ(v.files.size(), 2u);
  EXPECT_EQ(v.read("a.vsk"), Bytes{2});
}

TEST(Vfs, ReadTextKeepsBytes) {
  Vfs v;
  v.load({{"w.vsk", {'a', '\r', '\n', 'b', 0, 0xFF}}});
  // The bytes come back unchanged: "\r\n" is not converted, and NUL and 0xFF are kept.
  EXPECT_EQ(v.read_text("w.vsk"), std::string("a\r\nb\0\xFF", 6));
}

}  // namespace
}  // namespace vesk
