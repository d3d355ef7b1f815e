/*
 * Tests for the file helpers: reads that take only regular files and stop at a size bound,
 * replace_file saves with their modes, link handling and failure reports, AtomicFile cleanup when
 * abandoned, and directory creation. Each test builds its files in a fresh TempDir, so counting
 * the directory's entries afterwards shows whether a save left a temporary behind. Errors are
 * checked through errno for the read helpers and through the result's failed step and error for
 * replace_file.
 */
#include "base/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/io.h"
#include "testing/fixtures.h"

namespace {

using testing_support::TempDir;

// Whatever stands at a reader's path, it never blocks and never reads
// without end: only a regular file is read.
TEST(ReadRegularFile, RefusesEverythingButARegularFile) {
    // A fifo would block an open, /dev/zero would never end and a directory holds no bytes. The
    // link to /dev/zero fails with EINVAL rather than ELOOP, so the link is followed and what it
    // names is refused.
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.file("zero");
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string sub = dir.file("sub");
    std::filesystem::create_directory(sub);
    const std::string text = dir.write("text", "hello\n");

    struct Case {
        std::string path;
        bool ok;
        int error;
    } cases[] = {
        {fifo, false, EINVAL},   {zero, false, EINVAL}, {sub, false, EISDIR},
        {dir.file("missing"), false, ENOENT}, {text, true, 0},
    };
    for (const Case& c : cases) {
        // The output starts as "stale" so a failed read is seen to empty it rather than leave old
        // text behind.
        std::string out = "stale";
        // Cleared first so the check below sees the errno this call set and not one left from an
        // earlier case.
        errno = 0;
        EXPECT_EQ(base::read_regular_file(c.path, out), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(out, "hello\n");
        } else {
            EXPECT_EQ(errno, c.error) << c.path;
            EXPECT_EQ(out, "");
        }
    }
}

TEST(OpenRegularForReading, CanRefuseALink) {
    TempDir dir;
    const std::string text = dir.write("text", "x");
    const std::string link = dir.file("link");
    std::filesystem::create_symlink(text, link);
    // By default the link is followed to the regular file; with false any link is refused with
    // ELOOP, while the plain file opens either way.
    EXPECT_TRUE(base::open_regular_for_reading(link));
    EXPECT_FALSE(base::open_regular_for_reading(link, false));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(base::open_regular_for_reading(text, false));
}

TEST(ReadRegularFile, RefusesAFileOverTheLimit) {
    TempDir dir;
    // 100000 bytes against limits of 99999 and 100000: the limit is inclusive, and one byte over
    // fails with EFBIG.
    const std::string big = dir.write("big", std::string(100000, 'x'));
    std::string out;
    EXPECT_FALSE(base::read_regular_file(big, out, 99999));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(base::read_regular_file(big, out, 100000));
    EXPECT_EQ(out.size(), 100000u);
}

TEST(ReplaceFile, ReplacesAndLeavesNoTemporary) {
    TempDir dir;
    const std::string path = dir.write("data.txt", "old");
    // Both sync options are on so that path is exercised; the single entry left afterwards shows
    // the temporary was renamed away.
    ASSERT_TRUE(base::replace_file(path, "new content", {.sync_data = true, .sync_dir = true}));
    EXPECT_EQ(TempDir::read(path), "new content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A file left by a crashed process with this pid never blocks a save.
TEST(ReplaceFile, ALeftoverTemporaryDoesNotBlock) {
    TempDir dir;
    const std::string path = dir.file("data.txt");
    // Takes in advance the name a temporary of this process would use, data.txt.tmp.<pid>.
    dir.write("data.txt.tmp." + std::to_string(getpid()), "leftover");
    ASSERT_TRUE(base::replace_file(path, "saved"));
    EXPECT_EQ(TempDir::read(path), "saved");
}

TEST(ReplaceFile, Modes) {
    TempDir dir;
    // A fixed umask of 022 makes each expected mode exact; the caller's umask is put back after
    // the loop.
    const mode_t old_umask = umask(022);
    struct Case {
        const char* name;
        mode_t existing;  // 0: no file before
        base::ReplaceOptions options;
        mode_t expected;
    } cases[] = {
        {"default", 0, {}, 0644},
        {"private", 0, {.mode = 0600, .exact_mode = true}, 0600},
        {"executable past umask", 0, {.mode = 0775, .exact_mode = true}, 0775},
        {"umask applies", 0, {.mode = 0666}, 0644},
        {"kept", 0600, {.keep_mode = true}, 0600},
        {"kept only when there", 0, {.mode = 0640, .keep_mode = true}, 0640},
    };
    // Each case gets its own file named after it. With no file before, keep_mode has nothing to
    // keep and mode applies (0640 in the last row); without exact_mode the umask clears bits, so
    // 0666 & ~022 = 0644.
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        if (c.existing) {
            dir.write(c.name, "x");
            chmod(path.c_str(), c.existing);
        }
        ASSERT_TRUE(base::replace_file(path, "data", c.options)) << c.name;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // Only the permission and special bits are compared, not the file-type bits.
        EXPECT_EQ(st.st_mode & 07777, c.expected) << c.name;
    }
    umask(old_umask);
}

TEST(ReplaceFile, FailureNamesTheStepAndKeepsTheOldFile) {
    TempDir dir;
    // A missing parent directory fails at the create step with ENOENT, so the failure is reported
    // before anything is written.
    const auto r = base::replace_file(dir.file("no/such/dir/file"), "x");
    EXPECT_FALSE(r);
    EXPECT_EQ(r.failed, base::ReplaceStep::create);
    EXPECT_EQ(r.error, ENOENT);

    // A directory in the target's place: the rename fails, nothing is left.
    std::filesystem::create_directories(dir.file("target/inner"));
    // The directory has a child so nothing can be renamed onto it; one entry left in dir
    // afterwards shows the temporary was removed.
    const auto r2 = base::replace_file(dir.file("target"), "x");
    EXPECT_EQ(r2.failed, base::ReplaceStep::rename);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A save through a symbolic link (a dotfiles folder linked into ~/.config)
// writes the file the link names and keeps the link; a link that leads
// nowhere a file can be made, or to something that is no file, fails and is
// kept too.
TEST(ReplaceFile, WritesThroughSymbolicLinks) {
    using Links = std::vector<std::pair<std::string, std::string>>;  // link, target ("%D": the directory)
    // hop0 names real and each hopN names hopN-1, so writing hop39 passes through 40 links, which
    // must resolve; the extra hop40 makes 41, which must fail with ELOOP.
    Links chain_of_40{{"hop0", "real"}};
    for (int i = 1; i < 40; ++i) chain_of_40.emplace_back("hop" + std::to_string(i), "hop" + std::to_string(i - 1));
    Links chain_of_41 = chain_of_40;
    chain_of_41.emplace_back("hop40", "hop39");
    TempDir holder;
    // A file in a separate TempDir, held open so a link to its /proc/self/fd entry can be tried;
    // it must still read "old" at the end.
    const int open_fd = ::open(holder.write("held", "old").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(open_fd, 0);
    struct Case {
        const char* name;
        Links links;
        std::string path;   // the path written
        std::string lands;  // the file that gets the new content; "" when the write fails
        int error;
    } cases[] = {
        {"link", {{"link", "real"}}, "link", "real", 0},
        {"link to a link", {{"second", "real"}, {"link", "second"}}, "link", "real", 0},
        {"dangling, directory there", {{"link", "new"}}, "link", "new", 0},
        {"dangling, no directory", {{"link", "gone/new"}}, "link", "", ENOENT},
        {"into another directory", {{"sub/link", "../other/real"}}, "sub/link", "other/real", 0},
        {"absolute target", {{"sub/link", "%D/other/real"}}, "sub/link", "other/real", 0},
        {"40 links", chain_of_40, "hop39", "real", 0},
        {"41 links", chain_of_41, "hop40", "", ELOOP},
        {"loop", {{"a", "b"}, {"b", "a"}}, "a", "", ELOOP},
        {"descriptor link", {{"link", "/proc/self/fd/" + std::to_string(open_fd)}}, "link", "", EINVAL},
        {"link to a pipe", {{"link", "fifo"}}, "link", "", EINVAL},
        {"link to a directory", {{"link", "other"}}, "link", "", EISDIR},
    };
    for (const Case& c : cases) {
        // A fresh directory per case with real, other/real and a fifo; each must come out
        // unchanged unless the case names it in lands.
        TempDir dir;
        dir.write("real", "old");
        dir.write("other/real", "old");
        ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
        for (const auto& [link, target] : c.links) {
            std::string text = target;
            // %D becomes the case's own directory, giving an absolute link target.
            if (text.starts_with("%D")) text.replace(0, 2, dir.path());
            // Parent directories are made first so links such as sub/link can be created.
            std::filesystem::create_directories(std::filesystem::path(dir.file(link)).parent_path());
            std::filesystem::create_symlink(text, dir.file(link));
        }
        const base::ReplaceResult r = base::replace_file(dir.file(c.path), "new content");
        // Every failing case fails at the create step with the listed error; a successful one
        // reports none and error 0.
        EXPECT_EQ(r.failed, c.lands.empty() ? base::ReplaceStep::create : base::ReplaceStep::none) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
        // Each link must still be a link afterwards, whether the save succeeded or failed.
        for (const auto& [link, target] : c.links) EXPECT_TRUE(std::filesystem::is_symlink(dir.file(link))) << c.name;
        // Every non-link entry is checked: no temporary name remains anywhere, and only the file
        // named in lands holds the new content.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            if (entry.is_symlink()) continue;
            const std::string rel = std::filesystem::relative(entry.path(), dir.path()).string();
            EXPECT_EQ(rel.find(".tmp."), std::string::npos) << c.name << ": " << rel;
            if (entry.is_regular_file()) {
                EXPECT_EQ(TempDir::read(entry.path()), rel == c.lands ? "new content" : "old") << c.name << ": " << rel;
            }
        }
        if (!c.lands.empty()) {
            EXPECT_EQ(TempDir::read(dir.file(c.lands)), "new content") << c.name;
        }
        // symlink_status looks at the fifo itself, so it is seen not to have been replaced by a
        // regular file.
        EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(dir.file("fifo")))) << c.name;
    }
    ::close(open_fd);
    // The descriptor-link case must not have reached the held file through its open descriptor.
    EXPECT_EQ(TempDir::read(holder.file("held")), "old");
}

// For files that must never be redirected: the link itself is replaced.
TEST(ReplaceFile, CanReplaceTheLinkInstead) {
    TempDir dir;
    const std::string real = dir.write("real", "old");
    std::filesystem::create_symlink("real", dir.file("link"));
    // With follow_links false the link becomes a regular file holding the new content, and the
    // file it named keeps "old".
    ASSERT_TRUE(base::replace_file(dir.file("link"), "new", {.follow_links = false}));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("link")));
    EXPECT_EQ(TempDir::read(dir.file("link")), "new");
    EXPECT_EQ(TempDir::read(real), "old");
}

TEST(AtomicFile, AbandonedWriteRemovesItsTemporary) {
    TempDir dir;
    const std::string path = dir.write("kept", "old");
    {
        // The object is destroyed at the closing brace without being committed; the temporary
        // exists while it is open, and afterwards the old file is intact and alone in the
        // directory.
        base::AtomicFile file;
        ASSERT_TRUE(file.open(path));
        ASSERT_TRUE(file.write("half"));
        EXPECT_TRUE(std::filesystem::exists(file.temp_path()));
    }
    EXPECT_EQ(TempDir::read(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(MkdirP, CreatesLevelsAndRefusesAFileInTheWay) {
    TempDir dir;
    // Doubled and trailing slashes are accepted and an existing path succeeds again; a regular
    // file on the way gives ENOTDIR.
    EXPECT_TRUE(base::mkdir_p(dir.file("a//b/c/")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("a/b/c")));
    EXPECT_TRUE(base::mkdir_p(dir.file("a/b")));
    dir.write("f", "");
    EXPECT_FALSE(base::mkdir_p(dir.file("f/g")));
    EXPECT_EQ(errno, ENOTDIR);
    // mkdir_parents makes only the directories above the last component; a bare name has none to
    // make and succeeds.
    EXPECT_TRUE(base::mkdir_parents(dir.file("x/y/file.txt")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("x/y")));
    EXPECT_TRUE(base::mkdir_parents("bare-name"));
}

// A file of exactly the bound is read; one byte more is refused whole.
TEST(ReadRegularFile, ReadsUpToTheBoundAndNoFurther) {
    TempDir dir;
    constexpr std::size_t bound = 100000;
    // Files of exactly bound and bound + 1 bytes that begin with "head", so the start of what was
    // read can be checked.
    const std::string at = dir.sparse("at", bound, "head");
    const std::string past = dir.sparse("past", bound + 1, "head");
    std::string out;
    ASSERT_TRUE(base::read_regular_file(at, out, bound));
    EXPECT_EQ(out.size(), bound);
    EXPECT_EQ(out.substr(0, 4), "head");
    errno = 0;
    EXPECT_FALSE(base::read_regular_file(past, out, bound));
    EXPECT_EQ(errno, EFBIG);
    // The refused read empties `out` even though it still held the previous file's 100000 bytes.
    EXPECT_TRUE(out.empty());
}

TEST(ReadAll, StopsAtTheLimit) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The writing end is closed so the reader reaches end of file; 5000 bytes exceed the 4096
    // limit, so read_all fails with EFBIG having kept no more than the limit.
    ASSERT_TRUE(base::write_all(fds[1], std::string(5000, 'z')));
    close(fds[1]);
    std::string out;
    EXPECT_FALSE(base::read_all(fds[0], out, 4096));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_LE(out.size(), 4096u);
    close(fds[0]);
}

}  // namespace
