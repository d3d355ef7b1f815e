/*
 * Tests directory lookup and creation, the system path helpers, and the file helpers read_buf,
 * read_line, write_existing and write_file in a temporary environment. The cases pin fallbacks for
 * empty XDG variables, a missing HOME and a runtime path that is not a directory; permissions of
 * 0700 runtime dirs and 0644 written files; truncation that creates nothing; and refusal of FIFOs
 * and directories without blocking.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/env.h"
#include "orven/plat/dirs.h"
#include "orven/plat/internal/files.h"
#include "orven/plat/locale.h"
#include "orven/plat/tests/test_env.h"

namespace fs = std::filesystem;
using plat_test::write_text;

namespace {

class DirsTest : public plat_test::PlatTest {};

// Masks to permission bits so the result compares with values such as 0700u.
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

// An empty HOME falls back to the passwd entry; the /tmp case needs a uid with no entry, which
// only root can switch to, so it runs through run_unprivileged as uid 54321.
TEST_F(DirsTest, HomeFallsBackToPasswdThenTmp) {
    set_env("HOME", "");
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(base::home_dir(), pw->pw_dir);
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become a user without a passwd entry";
    // A user id without a passwd entry.
    EXPECT_EQ(run_unprivileged([] { return base::home_dir() == "/tmp" ? 0 : 1; }, 54321), 0);
}

TEST_F(DirsTest, PathThatDoesNotFitIsNotCreated) {
    std::string base = dir() + "/cfg";
    set_env("XDG_CONFIG_HOME", (base + "-long-enough").c_str());
    char buf[64];
    ASSERT_LT(base.size() + 1, sizeof buf);
    // buf gets exactly base's length plus the terminator, so the result is cut to base; neither
    // the cut path nor the full one may be created.
    orven_config_dir(buf, base.size() + 1);
    EXPECT_EQ(std::string(buf), base);
    EXPECT_FALSE(fs::exists(base));
    EXPECT_FALSE(fs::exists(base + "-long-enough"));
    // Null and zero-size buffers must simply return.
    orven_config_dir(nullptr, 10);
    orven_config_dir(buf, 0);
}

TEST_F(DirsTest, RuntimeDirIsPrivate) {
    fs::create_directories(runtime() + "/orven");
    // A pre-existing 0755 directory must come back tightened to 0700.
    chmod((runtime() + "/orven").c_str(), 0755);
    char buf[512];
    orven_runtime_dir(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), runtime() + "/orven");
    EXPECT_EQ(mode_of(buf), 0700u);
}

TEST_F(DirsTest, RuntimeDirFallsBackWhenXdgRuntimeDirIsNoDirectory) {
    write_text(dir() + "/a-file", "x");
    // A regular file, a missing path and an empty value each fall back to ~/.cache/orven-run, and
    // the missing path is not created.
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
    // The return is the full length, like snprintf: 23 characters for the themes path.
    EXPECT_EQ(orven_themes_sys_dir(buf, sizeof buf), 23);
    EXPECT_STREQ(buf, "/usr/share/orven/themes");
    EXPECT_EQ(orven_wallpapers_sys_dir(buf, sizeof buf), 27);
    EXPECT_STREQ(buf, "/usr/share/orven/wallpapers");
    // A 10-byte buffer holds 9 characters, yet 36, the length needed, is returned.
    EXPECT_EQ(orven_default_xth_path(buf, 10), 36);
    EXPECT_STREQ(buf, "/usr/shar");
}

TEST_F(DirsTest, MkdirPCreatesEveryLevel) {
    orven_plat::mkdir_p((dir() + "/a/b/c/").c_str(), 0755);
    EXPECT_TRUE(fs::is_directory(dir() + "/a/b/c"));
    // An empty path must return without error.
    orven_plat::mkdir_p("", 0755);
}

TEST_F(DirsTest, MkdirPRefusesAPathThatDoesNotFit) {
    std::string root = dir() + "/long";
    fs::create_directories(root);
    // The path runs past 600 characters; nothing may be created under root, not even the first
    // level.
    std::string path = root + "/" + std::string(300, 'x') + "/" + std::string(300, 'y');
    orven_plat::mkdir_p(path.c_str(), 0755);
    EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(DirsTest, ReadBuf) {
    char buf[8];
    write_text(dir() + "/empty", "");
    // An empty file is -1 with buf emptied; a 16-byte file read into 8 bytes keeps 7 and succeeds;
    // size 0 is -1.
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
    // Only the first line comes back, its CRLF stripped; an empty first line is success with an
    // empty string, while an empty file is -1.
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

TEST_F(DirsTest, KernelFilesAreReadAsRegularFiles) {
    char buf[4096];
    // Runs against the live /proc and, when readable, /sys.
    EXPECT_EQ(orven_plat::read_buf("/proc/stat", buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf).rfind("cpu ", 0), 0u) << buf;
    EXPECT_EQ(orven_plat::read_line("/proc/self/comm", buf, sizeof buf), 0);
    EXPECT_STRNE(buf, "");
    if (access("/sys/class/net/lo/type", R_OK) == 0) {
        EXPECT_EQ(orven_plat::read_line("/sys/class/net/lo/type", buf, sizeof buf), 0);
        EXPECT_STREQ(buf, "772");  // ARPHRD_LOOPBACK
    }
}

// A FIFO (nobody writing or reading) or a directory where a file belongs
// must fail at once, not hang the program.
TEST_F(DirsTest, NonRegularFilesAreRefusedWithoutBlocking) {
    std::string fifo = dir() + "/fifo", folder = dir() + "/folder";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder);
    for (const std::string& path : {fifo, folder}) {
        // buf starts as x so the test sees that a refusal empties it.
        char buf[64] = "x";
        EXPECT_EQ(orven_plat::read_buf(path.c_str(), buf, sizeof buf), -1) << path;
        EXPECT_STREQ(buf, "");
        EXPECT_EQ(orven_plat::read_line(path.c_str(), buf, sizeof buf), -1) << path;
        EXPECT_FALSE(orven_plat::write_existing(path.c_str(), "1\n")) << path;
        char code[ORVEN_LOCALE_CODE_SIZE];
        // The locale loader also refuses and leaves code at auto.
        EXPECT_FALSE(orven_locale_cfg_load(path.c_str(), code)) << path;
        EXPECT_STREQ(code, "auto");
    }
}

TEST_F(DirsTest, WriteExistingNeedsTheFile) {
    std::string path = dir() + "/brightness";
    EXPECT_FALSE(orven_plat::write_existing(path.c_str(), "5\n"));
    // write_existing fails without creating the file.
    EXPECT_FALSE(fs::exists(path));
    write_text(path, "100\n");
    EXPECT_TRUE(orven_plat::write_existing(path.c_str(), "5\n"));
    EXPECT_EQ(plat_test::read_text(path), "5\n");
}

TEST_F(DirsTest, WriteFileReplacesThroughItsOwnTemporary) {
    std::string path = dir() + "/power-profile";
    // What a save of an earlier process with our pid may have left behind.
    fs::create_directories(path + ".tmp." + std::to_string(getpid()));
    // umask 022 is fixed so the 0644 check below does not depend on the caller's mask.
    mode_t old_mask = umask(022);
    EXPECT_TRUE(orven_plat::write_file(path.c_str(), "eco\n"));
    EXPECT_TRUE(orven_plat::write_file(path.c_str(), "balanced\n"));
    umask(old_mask);
    EXPECT_EQ(plat_test::read_text(path), "balanced\n");
    EXPECT_EQ(mode_of(path), 0644u);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir()))
        if (e.path().filename().string().rfind("power-profile", 0) == 0) ++entries;
    EXPECT_EQ(entries, 2);  // the file and the stale directory, no temporary of ours
    // A missing parent directory makes write_file fail.
    EXPECT_FALSE(orven_plat::write_file((dir() + "/missing/file").c_str(), "x"));
}

}  // namespace
