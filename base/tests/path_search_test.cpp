/*
 * Tests for find_on_path and is_executable_file. One table runs a name through PATH under each
 * PathSearch setting, with the working directory moved into a folder holding an executable named
 * here, so any lookup that treated an empty entry as the current directory would find it.
 * ScopedEnv sets or unsets PATH per row.
 */
#include "base/path_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "testing/fixtures.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;

// What each option changes, one row a rule; a miss leaves `out` alone.
TEST(FindOnPath, Rules) {
    TempDir dir;
    const std::string bin = dir.file("bin");
    chmod(dir.write("bin/tool", "#!/bin/sh\n").c_str(), 0755);
    dir.write("bin/plain", "x");
    std::filesystem::create_directories(dir.file("bin/sub"));
    std::filesystem::create_symlink(bin + "/tool", bin + "/link");
    chmod(dir.write("cwd/here", "#!/bin/sh\n").c_str(), 0755);

    // The defaulted PathSearch; its rows show it wants a regular file with execute permission.
    const base::PathSearch strict;
    const base::PathSearch any_file{.regular_file = true, .executable = false};
    const base::PathSearch exec_only{.regular_file = false};
    const base::PathSearch by_path{.slash_is_path = true};
    // The trailing colon leaves an empty entry, which the last row shows is skipped like those in
    // PATH.
    const base::PathSearch fallback{.default_path = "/nonexistent:"};
    const base::PathSearch fallback_bin{.default_path = bin.c_str()};

    struct Case {
        const char* what;
        std::optional<std::string> path;
        std::string name;
        base::PathSearch how;
        std::string found;  // empty: nothing
    } cases[] = {
        {"empty entries skipped", "::" + bin + ":", "tool", strict, bin + "/tool"},
        {"a link to a file", bin, "link", strict, bin + "/link"},
        {"not the current directory", "::" + bin + ":", "here", strict, ""},
        {"not executable", bin, "plain", strict, ""},
        {"any regular file", bin, "plain", any_file, bin + "/plain"},
        {"a directory is no file", bin, "sub", strict, ""},
        {"execute permission only", bin, "sub", exec_only, bin + "/sub"},
        {"empty name", bin, "", exec_only, ""},
        {"slash joined to entries", bin, bin + "/tool", strict, ""},
        {"slash is a path", "/nonexistent", bin + "/tool", by_path, bin + "/tool"},
        {"slash path tested too", bin, bin + "/plain", by_path, ""},
        {"unset", std::nullopt, "tool", strict, ""},
        {"empty", "", "tool", strict, ""},
        {"unset with a default", std::nullopt, "tool", fallback_bin, bin + "/tool"},
        {"empty with a default", "", "tool", fallback_bin, bin + "/tool"},
        {"a set one wins", "/nonexistent", "tool", fallback_bin, ""},
        {"default entries skipped too", std::nullopt, "here", fallback, ""},
    };
    // The previous working directory is saved so it can be restored after the table; a move into
    // cwd makes the file here reachable only through the current directory.
    char old_cwd[4096];
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(dir.file("cwd").c_str()), 0);
    for (const Case& c : cases) {
        // std::nullopt unsets PATH for this row; the old value returns when the row ends.
        ScopedEnv path("PATH", c.path);
        std::string out = "unchanged";
        EXPECT_EQ(base::find_on_path(c.name, out, c.how), !c.found.empty()) << c.what;
        // A miss must leave `out` exactly as it was, not cleared.
        EXPECT_EQ(out, c.found.empty() ? "unchanged" : c.found) << c.what;
    }
    ASSERT_EQ(chdir(old_cwd), 0);
}

TEST(IsExecutableFile, RegularAndExecutable) {
    TempDir dir;
    chmod(dir.write("tool", "#!/bin/sh\n").c_str(), 0755);
    dir.write("plain", "x");
    std::filesystem::create_directories(dir.file("sub"));
    EXPECT_TRUE(base::is_executable_file(dir.file("tool")));
    EXPECT_FALSE(base::is_executable_file(dir.file("plain")));
    EXPECT_FALSE(base::is_executable_file(dir.file("sub")));
    EXPECT_FALSE(base::is_executable_file(dir.file("missing")));
    // An empty path is refused rather than resolved against the current directory.
    EXPECT_FALSE(base::is_executable_file(""));
}

}  // namespace
