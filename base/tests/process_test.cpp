/*
 * Tests for the child-process helpers: run_with_input feeding a child's standard input under a
 * deadline, spawn_detached and fork_detached starting programs apart from the caller, and
 * end_with_parent tying a child's life to its parent. Where a child reports through a file, it
 * writes a .part file and renames it, so the polling never reads half a report. The helpers ended,
 * eventually and comm_of poll /proc, since these children cannot be waited on directly.
 */
#include "base/process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "base/io.h"
#include "testing/fixtures.h"

namespace {

using testing_support::TempDir;

TEST(RunWithInput, FeedsTheChildAndReportsItsStatus) {
    TempDir dir;
    const std::string out = dir.file("out");
    // The child copies its input to a file and exits 3, so the status is reported and succeeded()
    // is false for a nonzero exit.
    const std::string script = "cat > '" + out + "'; exit 3";
    const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
    const base::ChildResult r = base::run_with_input(argv, "some text", 5000);
    EXPECT_TRUE(r.started && r.wrote_all && r.exited);
    EXPECT_EQ(r.status, 3);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(TempDir::read(out), "some text");
}

// A child that neither reads nor exits costs the caller its deadline, even
// when the input is larger than a pipe holds.
TEST(RunWithInput, KillsAChildThatOutlivesItsDeadline) {
    const char* argv[] = {"sleep", "30", nullptr};
    const auto start = std::chrono::steady_clock::now();
    // One MiB is more than a pipe holds while sleep never reads, so the write cannot finish; the
    // call must still return after its 200 ms deadline, with well under 10 seconds allowed.
    const base::ChildResult r = base::run_with_input(argv, std::string(1 << 20, 'x'), 200);
    EXPECT_TRUE(r.timed_out);
    EXPECT_FALSE(r.wrote_all);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(RunWithInput, MissingProgramExits127) {
    const char* argv[] = {"/nonexistent/program", nullptr};
    // A program that cannot be started must still be reported as an exit, with status 127.
    const base::ChildResult r = base::run_with_input(argv, "", 5000);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 127);
}

// The detached program runs with the signals the caller blocked unblocked.
TEST(SpawnDetached, RunsTheProgramWithSignalsRestored) {
    TempDir dir;
    const std::string out = dir.file("mask");
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    // SIGTERM is blocked in the caller before spawning; the child's SigBlk line must show an empty
    // mask, and the old mask is restored after.
    sigprocmask(SIG_BLOCK, &block, &old);
    const std::string script = "grep SigBlk /proc/self/status > '" + out + ".part' && mv '" + out + ".part' '" + out + "'";
    EXPECT_TRUE(base::spawn_detached(std::vector<std::string>{"sh", "-c", script}));
    sigprocmask(SIG_SETMASK, &old, nullptr);
    // Polls up to 500 times at 10 ms, about five seconds, for the report to appear.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(TempDir::read(out), "SigBlk:\t0000000000000000\n");
    // An empty argument list is refused.
    EXPECT_FALSE(base::spawn_detached(std::vector<std::string>{}));
}

// True once the process has ended (gone, or a zombie nobody reaped yet).
bool ended(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    // An unreadable stat file means the process is gone.
    if (!std::getline(in, stat)) return true;
    // The state letter follows the last ')' and one space; searching from the right skips a
    // command name that itself contains ')' or spaces.
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

bool eventually(const std::function<bool()>& cond) {
    // Up to 500 tries 10 ms apart, then one final check after the last sleep.
    for (int i = 0; i < 500; ++i) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cond();
}

std::string comm_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// The tie survives exec, and a SIGKILL of the parent ends the program.
TEST(EndWithParent, TheProgramEndsWhenItsParentIsKilled) {
    int pids[2];
    // The pipe carries the grandchild's pid back to the test.
    ASSERT_EQ(pipe(pids), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    // The middle process forks the program, sends its pid and then pauses forever, so only the
    // SIGKILL below ends it.
    if (parent == 0) {
        const pid_t self = getpid();
        const pid_t child = fork();
        if (child == 0) {
            // self is read before the fork, so the program is tied to the middle process it
            // expects as parent.
            base::end_with_parent(self, SIGKILL);
            execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        base::write_all(pids[1], &child, sizeof child);
        for (;;) pause();
    }
    close(pids[1]);
    pid_t child = -1;
    ASSERT_EQ(read(pids[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    close(pids[0]);
    // Waiting until the name reads "sleep" shows exec has happened, so the tie is tested after
    // exec.
    EXPECT_TRUE(eventually([&] { return comm_of(child) == "sleep"; }));
    kill(parent, SIGKILL);
    // The killed middle process is reaped, so the grandchild has lost its parent when it is
    // checked.
    base::wait_child(parent);
    EXPECT_TRUE(eventually([&] { return ended(child); }));
    // Ends the grandchild if the tie did not.
    kill(child, SIGKILL);
}

// The detached side runs in a session of its own with its streams on
// /dev/null; the caller goes on once the intermediate process is reaped.
TEST(ForkDetached, DetachedSideHasItsOwnSessionAndQuietStreams) {
    TempDir dir;
    const std::string out = dir.file("facts");
    const pid_t our_session = getsid(0);
    // fork_detached returns on both sides; the detached side writes its report and calls _exit so
    // it never returns into the test framework.
    switch (base::fork_detached()) {
    case base::ForkSide::failed:
        FAIL() << "fork failed";
    case base::ForkSide::detached: {
        char target[64] = {};
        // readlink does not terminate the text, so its count gives the length; a failure yields an
        // empty name.
        const ssize_t n = readlink("/proc/self/fd/1", target, sizeof target - 1);
        const std::string facts = std::string(getsid(0) != our_session ? "own session " : "shared session ") +
                                  std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
        const std::string part = out + ".part";
        const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        base::write_all(fd, facts);
        close(fd);
        rename(part.c_str(), out.c_str());
        _exit(0);
    }
    case base::ForkSide::caller:
        break;
    }
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(out); }));
    // The detached side must have left the caller's session and have its standard output on
    // /dev/null.
    EXPECT_EQ(TempDir::read(out), "own session /dev/null");
}

}  // namespace
