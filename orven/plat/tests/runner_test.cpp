/*
 * Tests the command runner: exit, signal and not-found result codes, capture that truncates yet
 * counts bytes, both streams into one buffer with /dev/null as input, a default signal state in
 * the child, and deadlines that kill the whole process group. It also tests orven_have_cmd's PATH
 * lookup. Real sh and sleep are used through allow_system_tools, and the deadline scale is 1 so
 * the timing bounds hold as written.
 */
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "orven/plat/internal/proc.h"
#include "orven/plat/run.h"
#include "orven/plat/tests/test_env.h"

using plat_test::read_text;
using plat_test::write_text;

namespace {

class RunnerTest : public plat_test::PlatTest {
protected:
    void SetUp() override {
        PlatTest::SetUp();
        allow_system_tools();
        // PlatTest::SetUp sets a scale of 20, under which a 1500 ms deadline would become 30 s.
        orven_plat::set_deadline_scale_for_tests(1);  // the deadlines are what is tested here
    }

    // Passes dir() as "$1", so scripts can leave pid files in the test tree.
    int sh(const std::string& script, char* out = nullptr, size_t size = 0, int timeout_ms = 20000) {
        const char* argv[] = {"sh", "-c", script.c_str(), "sh", dir().c_str(), nullptr};
        return orven_run_cmd_timeout(argv, out, size, timeout_ms);
    }
};

// A process is gone when kill finds nothing or only a zombie waits for a reaper.
bool process_gone(pid_t pid) {
    // kill with signal 0 only probes; failure means no such process is left to signal.
    if (kill(pid, 0) != 0) return true;
    std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    size_t paren = stat.rfind(')');
    // The state letter is two characters after the last ')'; 'Z' is a zombie waiting to be reaped.
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

// Polls every 20 ms for up to 20 s.
bool wait_gone(pid_t pid) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (process_gone(pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST_F(RunnerTest, ResultCodes) {
    char out[64];
    for (bool capture : {false, true}) {
        SCOPED_TRACE(capture ? "capture" : "no capture");
        EXPECT_EQ(sh("exit 3", capture ? out : nullptr, capture ? sizeof out : 0), 3);
        // The shell kills itself with SIGTERM, which must come back as ORVEN_RUN_SIGNALLED rather
        // than an exit code.
        EXPECT_EQ(sh("kill -TERM $$", capture ? out : nullptr, capture ? sizeof out : 0), ORVEN_RUN_SIGNALLED);
        const char* missing[] = {"orven-no-such-tool", nullptr};
        EXPECT_EQ(orven_run_cmd_timeout(missing, capture ? out : nullptr, capture ? sizeof out : 0, 5000),
                  ORVEN_RUN_NOT_FOUND);
    }
    const char* empty[] = {nullptr};
    EXPECT_EQ(orven_run_cmd_timeout(nullptr, out, sizeof out, 100), ORVEN_RUN_ERROR);
    EXPECT_EQ(orven_run_cmd_timeout(empty, out, sizeof out, 100), ORVEN_RUN_ERROR);
}

TEST_F(RunnerTest, CaptureKeepsWhatFitsAndDrainsTheRest) {
    char out[100];
    memset(out, 'z', sizeof out);
    // The script writes 10000 bytes, but only 99 fit before the terminating NUL. The runner has to
    // keep reading the rest, or the child would block on a full pipe and exit 5 would never
    // arrive.
    EXPECT_EQ(sh("i=0; while [ $i -lt 1000 ]; do printf 0123456789; i=$((i+1)); done; exit 5", out, sizeof out), 5);
    EXPECT_EQ(strlen(out), 99u);
    EXPECT_EQ(std::string(out, 10), "0123456789");

    char one[1] = {'z'};
    // A one-byte buffer holds only the terminator.
    EXPECT_EQ(sh("echo hello", one, sizeof one), 0);
    EXPECT_EQ(one[0], '\0');
}

TEST_F(RunnerTest, CaptureCountsNulBytes) {
    // A NUL ends the output as a C string, not as bytes: the count tells.
    char out[8];
    size_t captured = 99;
    const char* nul[] = {"printf", "a\\000b\\000", nullptr};
    EXPECT_EQ(orven_run_cmd_capture(nul, out, sizeof out, 20000, &captured), 0);
    EXPECT_EQ(std::string(out, captured), std::string("a\0b\0", 4));
    const char* big[] = {"printf", "0123456789", nullptr};
    EXPECT_EQ(orven_run_cmd_capture(big, out, sizeof out, 20000, &captured), 0);
    // 10 bytes into an 8-byte buffer keep 7, because one byte is reserved for the terminator.
    EXPECT_EQ(captured, 7u);
}

TEST_F(RunnerTest, CapturesBothStreamsAndGivesNullInput) {
    char out[256];
    EXPECT_EQ(sh("echo out; echo err >&2; readlink /proc/self/fd/0", out, sizeof out), 0);
    // stdout and stderr land in one buffer in the order they were written.
    EXPECT_STREQ(out, "out\nerr\n/dev/null\n");
}

TEST_F(RunnerTest, ChildStartsWithTheDefaultSignalState) {
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    // The parent ignores SIGPIPE during the run. The child still has to show empty ignore and
    // block masks, so the runner resets them. The old action is restored right after.
    sigaction(SIGPIPE, &ignore, &old);
    char out[256];
    const int rc = sh("grep -E '^Sig(Ign|Blk)' /proc/self/status", out, sizeof out);
    sigaction(SIGPIPE, &old, nullptr);
    EXPECT_EQ(rc, 0);
    // The shell ignores nothing of its own when it is not interactive.
    EXPECT_STREQ(out, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

TEST_F(RunnerTest, DeadlineKillsTheWholeGroup) {
    for (bool capture : {false, true}) {
        SCOPED_TRACE(capture ? "capture" : "no capture");
        std::string pidfile = dir() + "/bg.pid";
        unlink(pidfile.c_str());
        char out[64];
        auto start = std::chrono::steady_clock::now();
        // Long enough for a loaded machine to start the background sleep.
        int r = sh("sleep 30 & echo $! > \"$1/bg.pid.tmp\"; mv \"$1/bg.pid.tmp\" \"$1/bg.pid\"; sleep 30",
                   capture ? out : nullptr, capture ? sizeof out : 0, 1500);
        auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r, ORVEN_RUN_TIMEOUT);
        EXPECT_GE(elapsed, std::chrono::milliseconds(1450));
        EXPECT_LT(elapsed, std::chrono::seconds(15));
        std::string text = read_text(pidfile);
        ASSERT_FALSE(text.empty()) << "the background sleep did not start in time";
        EXPECT_TRUE(wait_gone(std::stoi(text)));
    }
}

TEST_F(RunnerTest, DeadlineHoldsAfterTheChildClosedItsOutput) {
    char out[64];
    auto start = std::chrono::steady_clock::now();
    // The child closes its output after "bye", so capture sees EOF early. The deadline must still
    // hold and kill the child.
    int r = sh("echo bye; exec >/dev/null 2>&1; echo $$ > \"$1/child.pid\"; sleep 30", out, sizeof out, 1500);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r, ORVEN_RUN_TIMEOUT);
    EXPECT_STREQ(out, "bye\n");
    EXPECT_GE(elapsed, std::chrono::milliseconds(1450));
    EXPECT_LT(elapsed, std::chrono::seconds(15));
    std::string text = read_text(dir() + "/child.pid");
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(wait_gone(std::stoi(text)));
}

TEST_F(RunnerTest, NoDeadlineWaitsForTheEnd) {
    // A zero or negative timeout means no deadline. Two 1 s runs per value must take at least 1.9
    // s.
    for (int timeout : {0, -5}) {
        char out[16];
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(sh("sleep 1; exit 4", out, sizeof out, timeout), 4);
        EXPECT_EQ(sh("sleep 1; exit 4", nullptr, 0, timeout), 4);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    }
}

TEST_F(RunnerTest, HaveCmd) {
    fake("tool", {});
    write_text(bin() + "/not-executable", "x");
    std::string cwd_dir = dir() + "/cwd";
    write_text(cwd_dir + "/only-here", "#!/bin/sh\n");
    chmod((cwd_dir + "/only-here").c_str(), 0755);
    char old_cwd[4096];
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(cwd_dir.c_str()), 0);

    // The leading, doubled and trailing colons make empty PATH elements.
    set_env("PATH", ("::" + bin() + ":").c_str());
    EXPECT_TRUE(orven_have_cmd("tool"));
    EXPECT_FALSE(orven_have_cmd("only-here"));  // an empty element is not "."
    // A name with a slash is checked as a path relative to the current directory, without
    // searching PATH.
    EXPECT_TRUE(orven_have_cmd("./only-here"));
    EXPECT_FALSE(orven_have_cmd("./tool"));
    EXPECT_FALSE(orven_have_cmd("not-executable"));
    EXPECT_FALSE(orven_have_cmd(""));
    EXPECT_FALSE(orven_have_cmd(nullptr));
    // With an empty PATH, a default list is searched that holds sh but not the fake bin directory.
    set_env("PATH", "");
    EXPECT_TRUE(orven_have_cmd("sh"));  // the default list
    EXPECT_FALSE(orven_have_cmd("tool"));
    ASSERT_EQ(chdir(old_cwd), 0);
}

}  // namespace
