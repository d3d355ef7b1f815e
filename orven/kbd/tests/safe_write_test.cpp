#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orven/kbd/safe_write.h"
#include "orven/kbd/tests/temp_home.h"
#include "orven/kbd/text_util.h"

namespace kbd {
namespace {

TEST(SafeWrite, ReplacesWholeAndLeavesNoTemporaryFile) {
    temp_home home;
    const std::string path = home.root() + "/file";
    std::ofstream(path) << "old";
    std::ofstream(path + ".tmp") << "someone else's";
    ASSERT_TRUE(replace_file(path, "new"));
    EXPECT_EQ(read_file(path).value_or(""), "new");
    EXPECT_EQ(read_file(path + ".tmp").value_or(""), "someone else's");
    EXPECT_EQ(home.leftovers(home.root()),
              (std::vector<std::string>{"config", "file", "file.tmp"}));
}

TEST(SafeWrite, FailedRenameKeepsTheTarget) {
    temp_home home;
    const std::string path = home.root() + "/dir";
    std::filesystem::create_directories(path + "/inside");
    EXPECT_FALSE(replace_file(path, "text"));
    EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
    EXPECT_EQ(home.leftovers(home.root()), (std::vector<std::string>{"config", "dir"}));
}

TEST(SafeWrite, ParentDirectories) {
    temp_home home;
    EXPECT_TRUE(make_parent_dirs(home.root() + "/a/b//c/file", true));
    struct stat st {};
    ASSERT_EQ(::stat((home.root() + "/a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    std::ofstream(home.root() + "/plain") << "x";
    EXPECT_FALSE(make_parent_dirs(home.root() + "/plain/sub/file", true));
    EXPECT_FALSE(std::filesystem::exists(home.root() + "/plain/sub"));

    EXPECT_TRUE(make_parent_dirs("file", false));
    EXPECT_FALSE(make_parent_dirs("file", true));
    EXPECT_TRUE(make_parent_dirs("/file", false));
    EXPECT_FALSE(make_parent_dirs("/" + std::string(580, 'd') + "/file", false));
}

}  // namespace
}  // namespace kbd
