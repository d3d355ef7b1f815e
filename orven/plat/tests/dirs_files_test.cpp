#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "orven/plat/dirs.h"
#include "orven/plat/internal/files.h"
#include "orven/plat/tests/test_env.h"

namespace fs = std::filesystem;
using plat_test::write_text;

namespace {

class DirsTest : public plat_test::PlatTest {};

mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_F(DirsTest, ConfigDirFromXdgConfigHome) {
    char buf[512];
    orven_config_dir(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), config() + "/orven");
    EXPECT_TRUE(fs::is_directory(buf));
}

TEST_F(DirsTest, EmptyXdgConfigHomeMeansHome) {
    set_env("XDG_CONFIG_HOME", "");
    char buf[512];
    orven_config_dir(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), home() + "/.config/orven");
    EXPECT_TRUE(fs::is_directory(buf));
}

TEST_F(DirsTest, HomeFallsBackToPasswdThenTmp) {
    set_env("HOME", "");
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(orven_plat::home_dir(), pw->pw_dir);
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become a user without a passwd entry";
    // A user id without a passwd entry.
    EXPECT_EQ(run_unprivileged([] { return orven_plat::home_dir() == "/tmp" ? 0 : 1; }, 54321), 0);
}

TEST_F(DirsTest, PathThatDoesNotFitIsNotCreated) {
    std::string base = dir() + "/cfg";
    set_env("XDG_CONFIG_HOME", (base + "-long-enough").c_str());
    char buf[64];
    ASSERT_LT(base.size() + 1, sizeof buf);
    orven_config_dir(buf, base.size() + 1);
    EXPECT_EQ(std::string(buf), base);
    EXPECT_FALSE(fs::exists(base));
    EXPECT_FALSE(fs::exists(base + "-long-enough"));
    orven_config_dir(nullptr, 10);
    orven_config_dir(buf, 0);
}

TEST_F(DirsTest, RuntimeDirIsPrivate) {
    fs::create_directories(runtime() + "/orven");
    chmod((runtime() + "/orven").c_str(), 0755);
    char buf[512];
    orven_runtime_dir(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), runtime() + "/orven");
    EXPECT_EQ(mode_of(buf), 0700u);
}

TEST_F(DirsTest, RuntimeDirFallsBackWhenXdgRuntimeDirIsNoDirectory) {
    write_text(dir() + "/a-file", "x");
    for (std::string value : {dir() + "/a-file", dir() + "/missing", std::string()}) {
        set_env("XDG_RUNTIME_DIR", value.c_str());
        char buf[512];
        orven_runtime_dir(buf, sizeof buf);
        EXPECT_EQ(std::string(buf), home() + "/.cache/orven-run") << value;
        EXPECT_EQ(mode_of(buf), 0700u);
    }
    EXPECT_FALSE(fs::exists(dir() + "/missing"));
}

TEST_F(DirsTest, SystemPaths) {
    char buf[128];
    EXPECT_EQ(orven_themes_sys_dir(buf, sizeof buf), 23);
    EXPECT_STREQ(buf, "/usr/share/orven/themes");
    EXPECT_EQ(orven_wallpapers_sys_dir(buf, sizeof buf), 27);
    EXPECT_STREQ(buf, "/usr/share/orven/wallpapers");
    EXPECT_EQ(orven_default_xth_path(buf, 10), 36);
    EXPECT_STREQ(buf, "/usr/shar");
}

TEST_F(DirsTest, MkdirPCreatesEveryLevel) {
    orven_plat::mkdir_p((dir() + "/a/b/c/").c_str(), 0755);
    EXPECT_TRUE(fs::is_directory(dir() + "/a/b/c"));
    orven_plat::mkdir_p("", 0755);
}

TEST_F(DirsTest, MkdirPRefusesAPathThatDoesNotFit) {
    std::string root = dir() + "/long";
    fs::create_directories(root);
    std::string path = root + "/" + std::string(300, 'x') + "/" + std::string(300, 'y');
    orven_plat::mkdir_p(path.c_str(), 0755);
    EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(DirsTest, ReadBuf) {
    char buf[8];
    write_text(dir() + "/empty", "");
    EXPECT_EQ(orven_plat::read_buf((dir() + "/empty").c_str(), buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "");
    write_text(dir() + "/big", "0123456789abcdef");
    EXPECT_EQ(orven_plat::read_buf((dir() + "/big").c_str(), buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "0123456");
    EXPECT_EQ(orven_plat::read_buf((dir() + "/missing").c_str(), buf, sizeof buf), -1);
    EXPECT_EQ(orven_plat::read_buf((dir() + "/big").c_str(), buf, 0), -1);
}

TEST_F(DirsTest, ReadLine) {
    char buf[64];
    write_text(dir() + "/crlf", "on\r\nsecond\n");
    EXPECT_EQ(orven_plat::read_line((dir() + "/crlf").c_str(), buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "on");
    write_text(dir() + "/blank-first", "\nsecond\n");
    EXPECT_EQ(orven_plat::read_line((dir() + "/blank-first").c_str(), buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    write_text(dir() + "/empty", "");
    EXPECT_EQ(orven_plat::read_line((dir() + "/empty").c_str(), buf, sizeof buf), -1);
    EXPECT_EQ(orven_plat::read_line((dir() + "/crlf").c_str(), nullptr, 10), -1);
    EXPECT_EQ(orven_plat::read_line((dir() + "/crlf").c_str(), buf, 0), -1);
}

}  // namespace
