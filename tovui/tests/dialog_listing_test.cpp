/*
 * Checks the file dialog's helpers: extension filters, normalising and joining paths, default
 * extensions, and the order and content of a directory listing.
 */
#include "tovui/dialog/dir_listing.h"
#include "testing/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(DirListing, Filter) {
    const char* tobra = ".png,.jpg,.jpeg,.webp,.bmp,.pnm,.uri,.txt,.otpauth";
    // Matching ignores case, as "code.PNG" shows, and an empty filter accepts any name.
    EXPECT_TRUE(tovui::matches_filter("code.PNG", tobra));
    EXPECT_TRUE(tovui::matches_filter("a.otpauth", tobra));
    EXPECT_FALSE(tovui::matches_filter("a.rpn", tobra));
    EXPECT_FALSE(tovui::matches_filter("png", ".png"));
    EXPECT_TRUE(tovui::matches_filter("prog.rpn", ".rpn"));
    EXPECT_TRUE(tovui::matches_filter("anything", ""));
}

TEST(DirListing, PathsAndExtensions) {
    EXPECT_EQ(tovui::normalize_path("/a/./b/../c//d/"), "/a/c/d");
    EXPECT_EQ(tovui::normalize_path("/.."), "/");
    EXPECT_EQ(tovui::join_path("/home/u", "progs/x.rpn"), "/home/u/progs/x.rpn");
    EXPECT_EQ(tovui::join_path("/home/u", "/tmp/x"), "/tmp/x");
    EXPECT_EQ(tovui::join_path("/home/u", ".."), "/home");
    EXPECT_EQ(tovui::with_default_ext("/d/name", ".rpn"), "/d/name.rpn");
    EXPECT_EQ(tovui::with_default_ext("/d/name.txt", ".rpn"), "/d/name.txt");
    // Only the last component's extension counts, so the dot in "d.x" is ignored, and an extension
    // given without its dot gets one.
    EXPECT_EQ(tovui::with_default_ext("/d.x/name", "rpn"), "/d.x/name.rpn");
    EXPECT_EQ(tovui::with_default_ext("/d/name", ""), "/d/name");
}

TEST(DirListing, OrderAndHiddenEntries) {
    testing_support::TempDir tmp("tovui-list");
    const fs::path root = tmp.path();
    fs::create_directories(root / "zdir");
    fs::create_directories(root / "adir");
    fs::create_directories(root / ".hidden");
    for (const char* f : {"b.rpn", "a.rpn", "c.txt", ".secret.rpn"}) std::ofstream(root / f) << "x";
    auto list = tovui::list_dir(root.string(), ".rpn");
    std::vector<std::string> names;
    for (const auto& e : list) names.push_back(e.name);
    // ".." comes first, then directories, then matching files, each group sorted by name; hidden
    // entries are left out, and the filter applies only to files, so both directories appear.
    EXPECT_EQ(names, (std::vector<std::string>{"..", "adir", "zdir", "a.rpn", "b.rpn"}));
    EXPECT_TRUE(list[1].is_dir);
    EXPECT_FALSE(list[3].is_dir);
    // A start directory that does not exist falls back to the current directory, normalised.
    EXPECT_EQ(tovui::start_directory((root / "nope").c_str()), tovui::normalize_path(fs::current_path().string()));
    EXPECT_EQ(tovui::start_directory(root.c_str()), root.string());
    // Listing the root gives no ".." entry.
    EXPECT_EQ(tovui::list_dir("/", "").front().name == "..", false);
}
