/*
 * Tests how the program library finds its directories and lists .rpn files. The user directory
 * comes from XDG_DATA_HOME, or from HOME when that is empty. The system directory comes from
 * ORVEN_PREFIX. Scanning fills quav_file_entry records, listing user files first, letting a user
 * file hide a system file with the same name, and reading each file's title, description and step
 * count.
 */
#include <gtest/gtest.h>

#include "orven/quav/files/data_dirs.h"
#include "orven/quav/files/library.h"
#include "testing/fixtures.h"

using namespace quav;

namespace {

// Members initialize in declaration order, so dir exists before the two environment overrides take
// their paths from it.
struct Roots {
    testing_support::TempDir dir;
    testing_support::ScopedEnv data{"XDG_DATA_HOME", dir.file("data")};
    testing_support::ScopedEnv prefix{"ORVEN_PREFIX", dir.file("prefix")};
    std::string user() const { return dir.file("data/orven/quav"); }
    std::string sys() const { return dir.file("prefix/share/orven/quav"); }
};

TEST(Library, Directories) {
    Roots r;
    EXPECT_EQ(orven_quav_user_dir(), r.user());
    // The system directory is checked only after a file has been written there.
    r.dir.write("prefix/share/orven/quav/a.rpn", "");
    EXPECT_EQ(orven_quav_system_dir(), r.sys());
    testing_support::ScopedEnv empty("XDG_DATA_HOME", "");
    testing_support::ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(orven_quav_user_dir(), "/home/someone/.local/share/orven/quav");
}

TEST(Library, OrderShadowingAndSummary) {
    Roots r;
    r.dir.write("prefix/share/orven/quav/b.rpn", "SIN\n");
    // The header comments, the MODE and disp lines and the blank line are not counted, leaving
    // three steps: 1, 2 and +. The title is trimmed to "Alpha".
    r.dir.write("prefix/share/orven/quav/a.rpn",
                "# QUAV Program\n# Title:  Alpha \n# Description: first\nMODE DEG\ndisp fix 2\n\n1\n2\n+\n");
    r.dir.write("prefix/share/orven/quav/demo.rpn", "SYS\n");
    r.dir.write("data/orven/quav/c.rpn", "# Title:\nSIN\n");
    r.dir.write("data/orven/quav/demo.rpn", "USER\nTWO\n");
    r.dir.write("data/orven/quav/Demo.RPN", "x\n");
    r.dir.write("data/orven/quav/.rpn", "x\n");
    quav_file_entry list[QUAV_MAX_FILES];
    int n = orven_quav_scan_files(list);
    // Demo.RPN and .rpn are left out. The user's demo.rpn (2 steps) hides the system one. User
    // entries come first, and each group is sorted by name. c.rpn has an empty Title line, so its
    // title falls back to the stem "c".
    ASSERT_EQ(n, 4);
    EXPECT_STREQ(list[0].name, "c.rpn");
    EXPECT_STREQ(list[0].title, "c");
    EXPECT_TRUE(list[0].user);
    EXPECT_STREQ(list[1].name, "demo.rpn");
    EXPECT_TRUE(list[1].user);
    EXPECT_EQ(list[1].step_count, 2);
    EXPECT_STREQ(list[2].name, "a.rpn");
    EXPECT_STREQ(list[2].title, "Alpha");
    EXPECT_STREQ(list[2].description, "first");
    EXPECT_EQ(list[2].step_count, 3);
    EXPECT_FALSE(list[2].user);
    EXPECT_STREQ(list[3].name, "b.rpn");
    EXPECT_EQ(list[3].path, r.sys() + "/b.rpn");
}

TEST(Library, AtMost128) {
    Roots r;
    // 130 files are written, but only 128 are listed.
    for (int i = 0; i < 130; ++i) r.dir.write("data/orven/quav/p" + std::to_string(i) + ".rpn", "");
    quav_file_entry list[QUAV_MAX_FILES];
    EXPECT_EQ(orven_quav_scan_files(list), 128);
}

TEST(Library, OverlongPathIsListedButUnusable) {
    Roots r;
    std::string longdir = r.dir.file("deep/" + std::string(200, 'd') + "/" + std::string(200, 'e') + "/" +
                                     std::string(200, 'f'));
    r.dir.write(longdir.substr(r.dir.path().size() + 1) + "/x.rpn", "SIN\n");
    quav_file_entry list[QUAV_MAX_FILES];
    // A path too long to store is still listed, with an empty path that makes the entry unusable.
    // Its title is still taken from the file name.
    int n = orven_quav_scan_dir_into(longdir.c_str(), true, list, 0);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(list[0].path, "");
    EXPECT_FALSE(orven_quav_file_entry_usable(list[0]));
    EXPECT_STREQ(list[0].title, "x");
}

}  // namespace
