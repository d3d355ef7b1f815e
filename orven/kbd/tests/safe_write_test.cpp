/*
 * Checks that base::replace_file swaps a file's content in whole, with the new file's mode and
 * failure behaviour, and how make_parent_dirs creates or refuses the directories above a path.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orven/kbd/core/text_util.h"
#include "orven/kbd/files/safe_write.h"
#include "orven/kbd/tests/temp_home.h"
#include "testing/fixtures.h"

namespace kbd {
namespace {

TEST(SafeWrite, ReplacesWholeAndLeavesNoTemporaryFile) {
    testing_support::TempDir dir;
    const std::string path = dir.file("file");
    std::ofstream(path) << "old";
    // A file already named like an obvious temporary must survive untouched, and no other name may
    // be left behind.
    std::ofstream(path + ".tmp") << "someone else's";
    ASSERT_TRUE(base::replace_file(path, "new", file_options));
    EXPECT_EQ(read_file(path).value_or(""), "new");
    EXPECT_EQ(read_file(path + ".tmp").value_or(""), "someone else's");
    EXPECT_EQ(temp_home::leftovers(dir.path()), (std::vector<std::string>{"file", "file.tmp"}));
}

TEST(SafeWrite, NewFilesAreAsReadableAsTheUmaskAllows) {
    testing_support::TempDir dir;
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        // The umask is restored before any assertion so a failure cannot leave it changed for
        // later tests; for example, mask 022 must give mode 0644.
        const mode_t old = ::umask(mask);
        const std::string path = dir.file("file" + std::to_string(mask));
        const bool written = static_cast<bool>(base::replace_file(path, "x", file_options));
        ::umask(old);
        ASSERT_TRUE(written);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << mask;
    }
}

TEST(SafeWrite, FailedRenameKeepsTheTarget) {
    testing_support::TempDir dir;
    // The target is a non-empty directory, so the replacement must fail. The directory and its
    // contents stay, and no extra file remains.
    const std::string path = dir.file("dir");
    std::filesystem::create_directories(path + "/inside");
    EXPECT_FALSE(base::replace_file(path, "text", file_options));
    EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
    EXPECT_EQ(temp_home::leftovers(dir.path()), (std::vector<std::string>{"dir"}));
}

TEST(SafeWrite, ParentDirectories) {
    testing_support::TempDir dir;
    // The doubled slash still yields a/b/c.
    EXPECT_TRUE(make_parent_dirs(dir.file("a/b//c/file"), true));
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    std::ofstream(dir.file("plain")) << "x";
    // A regular file in the way makes the call fail without creating anything below it.
    EXPECT_FALSE(make_parent_dirs(dir.file("plain/sub/file"), true));
    EXPECT_FALSE(std::filesystem::exists(dir.file("plain/sub")));

    // The same bare name succeeds or fails depending on the second argument, and an over-long path
    // component makes the call fail.
    EXPECT_TRUE(make_parent_dirs("file", false));
    EXPECT_FALSE(make_parent_dirs("file", true));
    EXPECT_TRUE(make_parent_dirs("/file", false));
    EXPECT_FALSE(make_parent_dirs("/" + std::string(580, 'd') + "/file", false));
}

}  // namespace
}  // namespace kbd
