/*
 * Tests path resolution in veyla/lib/paths.h and the file helpers in veyla/lib/files.h. These
 * cover directory creation with permission rules, reads of regular files up to a size bound, and
 * atomic writes made by syncing a temporary file and renaming it over the target. The test program
 * defines fsync itself so a test can inject a failure through g_fsync_error. ScopedEnv sets
 * environment variables and restores them per scope, files live in a TempDir, and
 * PrivateRuntimeDir moves the fallback runtime base into a temporary tree so the private runtime
 * directory's permission checks can run.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "veyla/lib/files.h"
#include "veyla/lib/paths.h"
#include "testing/fixtures.h"

// The test program provides fsync itself so a test can make it fail; the
// library's static code binds to this definition.
namespace {
// While this is zero, fsync works normally. A non-zero value makes every call fail with that errno
// until it is reset.
int g_fsync_error = 0;
}
extern "C" int fsync(int fd) {
    if (g_fsync_error) {
        errno = g_fsync_error;
        return -1;
    }
    // Calls the kernel directly, since within this program the name fsync refers to this function.
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace veyla {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // Masks to the permission bits plus setuid, setgid and sticky, dropping the file type.
    return st.st_mode & 07777;
}

int files_in(const TempDir& dir) {
    int n = 0;
    // Counts every entry, symlinks included; (void)entry only silences the unused variable.
    for (const auto& entry : fs::directory_iterator(dir.path())) (void)entry, ++n;
    return n;
}

TEST(Paths, Preferences) {
    // An empty VEYLA_CONFIG_DIR counts as unset, and with no XDG_CONFIG_HOME the directory is
    // HOME/.config/veyla.
    ScopedEnv a("VEYLA_CONFIG_DIR", std::string(""));
    ScopedEnv b("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv c("HOME", std::string("/home/u"));
    EXPECT_EQ(config_dir(), "/home/u/.config/veyla");
    EXPECT_EQ(config_path(), "/home/u/.config/veyla/config.ini");
    {
        // Without $HOME the account's home from the password database.
        const passwd* pw = getpwuid(getuid());
        // Builds the expected value the same way: pw_dir when present and non-empty, otherwise
        // /tmp.
        const std::string account_home = pw && pw->pw_dir && *pw->pw_dir ? pw->pw_dir : "/tmp";
        ScopedEnv h("HOME", std::nullopt);
        EXPECT_EQ(config_dir(), account_home + "/.config/veyla");
        // An empty HOME is treated like an unset one.
        ScopedEnv e("HOME", std::string(""));
        EXPECT_EQ(config_dir(), account_home + "/.config/veyla");
    }
    {
        // A relative XDG_CONFIG_HOME is used as given, with veyla appended. VEYLA_CONFIG_DIR
        // overrides it and gets nothing appended.
        ScopedEnv x("XDG_CONFIG_HOME", std::string("rel"));
        EXPECT_EQ(config_dir(), "rel/veyla");
        ScopedEnv v("VEYLA_CONFIG_DIR", std::string("/v/c"));
        EXPECT_EQ(config_dir(), "/v/c");
    }
    ScopedEnv d1("VEYLA_DATA_DIR", std::nullopt);
    ScopedEnv d2("XDG_DATA_HOME", std::string("/x"));
    ScopedEnv n("VEYLA_NOTES_DIR", std::nullopt);
    // Data files live under XDG_DATA_HOME/veyla, and VEYLA_NOTES_DIR overrides only the notes
    // directory.
    EXPECT_EQ(calendar_path(), "/x/veyla/calendar.ics");
    EXPECT_EQ(contacts_path(), "/x/veyla/contacts.vcf");
    EXPECT_EQ(notes_dir(), "/x/veyla/notes");
    {
        ScopedEnv nn("VEYLA_NOTES_DIR", std::string("/n"));
        EXPECT_EQ(notes_dir(), "/n");
    }
    {
        ScopedEnv none("XDG_DATA_HOME", std::nullopt);
        // Without XDG_DATA_HOME the data directory is HOME/.local/share/veyla, using the HOME
        // still set by c.
        EXPECT_EQ(data_dir(), "/home/u/.local/share/veyla");
    }
    ScopedEnv r1("VEYLA_RUNTIME_DIR", std::nullopt);
    ScopedEnv r2("XDG_RUNTIME_DIR", std::nullopt);
    // With both runtime variables unset, the fallback is /tmp/veyla-<uid>, and the socket, pid and
    // fired-state files all live in it.
    const std::string fallback = "/tmp/veyla-" + std::to_string(getuid());
    EXPECT_EQ(runtime_dir(), fallback);
    EXPECT_EQ(socket_path(), fallback + "/veylad.sock");
    EXPECT_EQ(pid_path(), fallback + "/veylad.pid");
    EXPECT_EQ(fired_state_path(), fallback + "/fired_state.tsv");
    ScopedEnv r3("XDG_RUNTIME_DIR", std::string("/run/user/7"));
    EXPECT_EQ(runtime_dir(), "/run/user/7/veyla");
}

TEST(Files, MakeDirs) {
    TempDir tmp;
    // An empty path fails, while "/" already exists and succeeds. Doubled and trailing slashes are
    // accepted, and new directories grant their owner rwx. A regular file in the path makes
    // creation fail, while a symlink to a directory is followed.
    EXPECT_FALSE(make_dirs(""));
    EXPECT_TRUE(make_dirs("/"));
    const std::string nested = tmp.path() + "/a/b//c/";
    EXPECT_TRUE(make_dirs(nested));
    EXPECT_TRUE(fs::is_directory(tmp.path() + "/a/b/c"));
    EXPECT_EQ(mode_of(tmp.path() + "/a/b/c") & 0700, 0700u);
    std::ofstream(tmp.file("plain")) << "x";
    EXPECT_FALSE(make_dirs(tmp.path() + "/plain/sub"));
    fs::create_directory_symlink(tmp.path() + "/a", tmp.file("link"));
    EXPECT_TRUE(make_dirs(tmp.path() + "/link/b/d"));
}

TEST(Files, EnsureParentDirTouchesNothingForBareNames) {
    // A bare name, a file in the root, or an empty path creates nothing and succeeds.
    EXPECT_TRUE(ensure_parent_dir("bare-name-that-does-not-exist"));
    EXPECT_TRUE(ensure_parent_dir("/file-in-root"));
    EXPECT_TRUE(ensure_parent_dir(""));
    TempDir tmp;
    EXPECT_TRUE(ensure_parent_dir(tmp.path() + "/p/q/file"));
    EXPECT_TRUE(fs::is_directory(tmp.path() + "/p/q"));
}

TEST(Files, ReadFile) {
    TempDir tmp;
    std::string content = "stale";
    std::string error;
    // A failed read clears the content and names the path in the error. A successful read leaves
    // the error string unchanged.
    EXPECT_FALSE(read_file(tmp.file("missing"), content, &error));
    EXPECT_EQ(error, "Cannot open file: " + tmp.file("missing"));
    EXPECT_TRUE(content.empty());
    std::ofstream(tmp.file("empty")).close();
    error = "untouched";
    EXPECT_TRUE(read_file(tmp.file("empty"), content, &error));
    EXPECT_TRUE(content.empty());
    EXPECT_EQ(error, "untouched");
    // NUL, CR and a 0xff byte come back unchanged.
    const std::string bytes("a\0b\r\n\xff", 6);
    std::ofstream(tmp.file("bin"), std::ios::binary) << bytes;
    EXPECT_TRUE(read_file(tmp.file("bin"), content));
    EXPECT_EQ(content, bytes);
}

// Nothing but a regular file is read: a FIFO would hang the reader, a link
// to a device would feed it forever. Each is a file that cannot be opened.
TEST(Files, ReadFileRefusesWhatIsNotARegularFile) {
    // The FIFO, the link to /dev/zero and the directory are each refused with the open error and
    // cleared content.
    TempDir tmp;
    ASSERT_EQ(mkfifo(tmp.file("fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", tmp.file("zero"));
    fs::create_directory(tmp.file("dir"));
    for (const std::string name : {"fifo", "zero", "dir"}) {
        std::string content = "stale";
        std::string error;
        EXPECT_FALSE(read_file(tmp.file(name), content, &error)) << name;
        EXPECT_EQ(error, "Cannot open file: " + tmp.file(name));
        EXPECT_TRUE(content.empty()) << name;
    }
}

// The bound a caller gives: a file of exactly that size is read, one byte
// more is a file that cannot be opened.
TEST(Files, ReadFileUpToTheBound) {
    TempDir tmp;
    // The fourth argument to read_file is the byte bound; both files start with "head" and differ
    // only in size.
    const std::string at = tmp.sparse("at", 5000, "head");
    const std::string past = tmp.sparse("past", 5001, "head");
    std::string content;
    std::string error;
    ASSERT_TRUE(read_file(at, content, &error, 5000));
    EXPECT_EQ(content.size(), 5000u);
    content = "stale";
    EXPECT_FALSE(read_file(past, content, &error, 5000));
    EXPECT_EQ(error, "Cannot open file: " + past);
    EXPECT_TRUE(content.empty());
}

TEST(Files, WriteAtomicCreatesDirectoryAndFile) {
    TempDir tmp;
    // A fixed umask makes the modes predictable: 0755 for new directories and 0644 for the new
    // file.
    const mode_t old_umask = umask(022);
    const std::string path = tmp.path() + "/new/dir/cal.ics";
    ASSERT_TRUE(write_file_atomic(path, "one"));
    EXPECT_EQ(mode_of(tmp.path() + "/new/dir"), 0755u);
    EXPECT_EQ(mode_of(path), 0644u);
    std::string content;
    ASSERT_TRUE(read_file(path, content));
    EXPECT_EQ(content, "one");
    // Empty content replaces the old content instead of being skipped.
    ASSERT_TRUE(write_file_atomic(path, ""));
    ASSERT_TRUE(read_file(path, content));
    EXPECT_EQ(content, "");
    // The listing begins with cal.ics; a leftover temporary file could come first instead.
    EXPECT_EQ(fs::directory_iterator(tmp.path() + "/new/dir")->path().filename(), "cal.ics");
    umask(old_umask);
}

TEST(Files, WriteAtomicKeepsPermissionsOfExistingFile) {
    TempDir tmp;
    const std::string path = tmp.file("private.ics");
    // The replacement takes the existing file's mode, 0600 and then 0640, not the umask default.
    std::ofstream(path) << "old";
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(write_file_atomic(path, "new"));
    EXPECT_EQ(mode_of(path), 0600u);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(write_file_atomic(path, "newer"));
    EXPECT_EQ(mode_of(path), 0640u);
}

// Files left by a crashed process, on every temporary name a counter
// would give (and links among them), never block a save nor are written
// through.
TEST(Files, WriteAtomicIgnoresLeftoverTemporaryFiles) {
    TempDir tmp;
    const std::string target = tmp.file("cal.ics");
    const std::string victim = tmp.file("victim");
    std::ofstream(victim) << "keep";
    // Occupies 2000 counter-style temporary names, alternating regular files and symlinks to
    // victim, plus the bare ".tmp" name. Five saves must still succeed, and victim must keep
    // "keep".
    const std::string prefix = target + ".tmp." + std::to_string(getpid()) + ".";
    for (int n = 0; n < 2000; ++n) {
        if (n % 2) fs::create_symlink(victim, prefix + std::to_string(n));
        else std::ofstream(prefix + std::to_string(n)) << "left over";
    }
    std::ofstream(target + ".tmp") << "left over";
    for (int i = 0; i < 5; ++i) {
        std::string error;
        EXPECT_TRUE(write_file_atomic(target, "payload " + std::to_string(i), &error)) << error;
    }
    std::string content;
    ASSERT_TRUE(read_file(target, content));
    EXPECT_EQ(content, "payload 4");
    ASSERT_TRUE(read_file(victim, content));
    EXPECT_EQ(content, "keep");
    // victim, target, the 2000 leftovers and target.tmp: 2003 entries.
    EXPECT_EQ(files_in(tmp), 2 + 2000 + 1);  // nothing of ours left beside them
}

TEST(Files, WriteAtomicRenameOntoDirectoryFails) {
    TempDir tmp;
    fs::create_directory(tmp.file("dir"));
    fs::create_directory(tmp.file("dir/inside"));
    std::string error;
    // Renaming a file over a non-empty directory fails with the "Rename error: " prefix, and only
    // dir remains.
    EXPECT_FALSE(write_file_atomic(tmp.file("dir"), "x", &error));
    EXPECT_EQ(error.rfind("Rename error: ", 0), 0u) << error;
    EXPECT_EQ(files_in(tmp), 1);  // no temporary file left behind
}

TEST(Files, WriteAtomicReportsTemporaryFileErrors) {
    TempDir tmp;
    // The target's name fits, the temporary name beside it is too long.
    const std::string target = tmp.file(std::string(250, 'n'));
    std::string error;
    EXPECT_FALSE(write_file_atomic(target, "x", &error));
    EXPECT_EQ(error, std::string("Cannot write temporary file: ") + std::strerror(ENAMETOOLONG));
    EXPECT_EQ(files_in(tmp), 0);
}

TEST(Files, WriteAtomicReportsFailedSync) {
    TempDir tmp;
    const std::string target = tmp.file("cal.ics");
    ASSERT_TRUE(write_file_atomic(target, "old"));
    // The injected EIO makes the write fail with "Write error: ", the target keeps "old", and the
    // temporary file is removed. The flag is reset before the checks so later reads are
    // unaffected.
    g_fsync_error = EIO;
    std::string error;
    const bool ok = write_file_atomic(target, "new", &error);
    g_fsync_error = 0;
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, std::string("Write error: ") + std::strerror(EIO));
    std::string content;
    ASSERT_TRUE(read_file(target, content));
    EXPECT_EQ(content, "old");
    EXPECT_EQ(files_in(tmp), 1);
}

// The private fallback runtime directory, moved into a temporary tree.
class PrivateRuntimeDir : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the fallback base at tmp inside base_, and path_ is the private directory under
        // it. TearDown passes an empty string to undo this.
        set_runtime_fallback_base_for_tests(base_.path() + "/tmp");
        path_ = private_runtime_fallback();
    }
    void TearDown() override { set_runtime_fallback_base_for_tests(""); }
    TempDir base_;
    std::string path_;
};

TEST_F(PrivateRuntimeDir, CreatedPrivateAndCheckedWhenPresent) {
    {
        ScopedEnv r1("VEYLA_RUNTIME_DIR", std::nullopt);
        ScopedEnv r2("XDG_RUNTIME_DIR", std::nullopt);
        // runtime_dir uses the redirected base once both runtime variables are unset.
        EXPECT_EQ(runtime_dir(), base_.path() + "/tmp/veyla-" + std::to_string(getuid()));
    }
    ASSERT_TRUE(make_dirs(path_));
    EXPECT_EQ(mode_of(path_), 0700u);
    EXPECT_EQ(mode_of(base_.path() + "/tmp") & 0700, 0700u);  // parents follow the general rule
    // An existing directory with mode 0700 owned by the caller is accepted.
    EXPECT_TRUE(make_dirs(path_));
    ASSERT_EQ(chmod(path_.c_str(), 0777), 0);
    // A directory that anyone may write is refused, not repaired.
    EXPECT_FALSE(make_dirs(path_));
    ASSERT_EQ(chmod(path_.c_str(), 0750), 0);
    EXPECT_TRUE(make_dirs(path_));  // group may read, nobody else may write
    ASSERT_EQ(rmdir(path_.c_str()), 0);
    TempDir elsewhere;
    fs::create_directory_symlink(elsewhere.path(), path_);
    // A symlink in place of the directory is refused even though it points at a real directory.
    EXPECT_FALSE(make_dirs(path_));
    ASSERT_EQ(unlink(path_.c_str()), 0);
    // Only root can chown to another user, so this check is skipped for other accounts.
    if (getuid() == 0) {
        // A directory of another user (root can make one).
        ASSERT_EQ(mkdir(path_.c_str(), 0700), 0);
        ASSERT_EQ(chown(path_.c_str(), 12345, 12345), 0);
        EXPECT_FALSE(make_dirs(path_));
    }
    // Other paths follow the general rule.
    const mode_t old_umask = umask(022);
    EXPECT_TRUE(make_dirs(base_.path() + "/other"));
    umask(old_umask);
    EXPECT_EQ(mode_of(base_.path() + "/other"), 0755u);
}

}  // namespace
}  // namespace veyla
