/*
 * Tests the process helpers: choosing a privilege prefix, cutting the privileged runner's argument
 * vector, starting a detached process, signalling processes by name from a faked ps, and parsing
 * one ps line. Fake tools from PlatTest stand in for sudo, doas, pkexec and ps and log their argv,
 * which the tests read back through calls(). Forked /bin/sleep children act as real targets, and
 * the tests reap them with waitpid. Some results differ under root, so run_unprivileged runs the
 * non-root path in a child that has dropped to another uid.
 */
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orven/plat/internal/proc.h"
#include "orven/plat/run.h"
#include "orven/plat/tests/test_env.h"

using plat_test::read_text;
using plat_test::reply_text;

namespace {

class ProcessTest : public plat_test::PlatTest {};

// Polls every 20 ms for up to 20 s until the file has content, and returns "" on timeout. Writers
// rename a finished temporary file into place, so a non-empty read is always a complete one.
std::string wait_for_file(const std::string& path) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        std::string text = read_text(path);
        if (!text.empty()) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "";
}

// The child execs /bin/sleep 30 and exits with 127 if exec fails. The caller gets the pid and must
// kill and reap it.
pid_t start_sleeper() {
    pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// A null array or zero room gives no prefix at all.
TEST_F(ProcessTest, PrivPrefix) {
    const char* words[4] = {};
    EXPECT_EQ(orven_priv_prefix(nullptr, 4), 0);
    EXPECT_EQ(orven_priv_prefix(words, 0), 0);
    fake("sudo", {});
    // Under root, no prefix is needed even when sudo exists.
    if (geteuid() == 0) {
        EXPECT_EQ(orven_priv_prefix(words, 4), 0);
    }

    // Each case lists the fake tools on PATH, the room in the word array and the expected words
    // joined by spaces. Room 1 cannot hold "-n", so only "sudo" comes back. doas wins over sudo
    // and pkexec, and with no tool the prefix is empty.
    struct Case {
        std::vector<std::string> tools;
        int room;
        std::string expect;
    } cases[] = {
        {{"sudo"}, 1, "sudo"},          {{"sudo"}, 4, "sudo -n"},  {{"doas", "sudo", "pkexec"}, 4, "doas"},
        {{"sudo", "pkexec"}, 2, "sudo -n"}, {{"pkexec"}, 4, "pkexec"}, {{}, 4, ""},
    };
    for (const Case& c : cases) {
        // Removes all three fakes first, so each case sees only its own tools.
        for (const char* tool : {"doas", "sudo", "pkexec"}) unlink((bin() + "/" + tool).c_str());
        for (const std::string& tool : c.tools) fake(tool, {});
        // Runs in an unprivileged child so the root shortcut does not apply; the child exits 0 on
        // a match.
        int r = run_unprivileged([&] {
            const char* got[4] = {};
            int n = orven_priv_prefix(got, c.room);
            std::string joined;
            for (int i = 0; i < n; ++i) {
                if (i) joined += ' ';
                joined += got[i];
            }
            return joined == c.expect ? 0 : 1;
        });
        EXPECT_EQ(r, 0) << c.expect << " room " << c.room;
    }
}

TEST_F(ProcessTest, PrivRunnerCutsTheVectorAt31Words) {
    // Fakes w0 as well, so the root run can exec the first word directly.
    fake("sudo", {}, 0);
    fake("w0", {}, 0);
    std::vector<std::string> words;
    for (int i = 0; i < 40; ++i) words.push_back(std::string(1, 'w').append(std::to_string(i)));
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);

    // "sudo -n" takes two of the 31 words, which leaves w0..w28. Under root the vector is w0..w30.
    std::string expect_sudo = "sudo -n";
    for (int i = 0; i < 29; ++i) expect_sudo.append(" w").append(std::to_string(i));
    int r = run_unprivileged([&] { return orven_run_priv_timeout(argv.data(), nullptr, 0, 5000); });
    EXPECT_EQ(r, 0);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0], expect_sudo);

    if (geteuid() == 0) {
        clear_calls();
        EXPECT_EQ(orven_run_priv_timeout(argv.data(), nullptr, 0, 5000), 0);
        std::string expect_root = "w0";
        for (int i = 1; i < 31; ++i) expect_root.append(" w").append(std::to_string(i));
        ASSERT_EQ(calls().size(), 1u);
        EXPECT_EQ(calls()[0], expect_root);
    }
    // A null argv is rejected with ORVEN_RUN_ERROR.
    EXPECT_EQ(orven_run_priv_timeout(nullptr, nullptr, 0, 100), ORVEN_RUN_ERROR);
}

TEST_F(ProcessTest, SpawnDetachedRunsInItsOwnSession) {
    allow_system_tools();
    std::string out = dir() + "/spawned";
    // The script records its fd 0-2 targets and its /proc stat line, writes them to "$1.tmp" and
    // renames that to "$1" so wait_for_file never sees half a file, then sleeps. "$1" is out,
    // because argv[3] becomes $0.
    std::string script =
        "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); stat=$(cat /proc/$$/stat);"
        " printf '%s\\n' \"$fds\" \"$stat\" > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; exec sleep 30";
    const char* argv[] = {"sh", "-c", script.c_str(), "sh", out.c_str(), nullptr};
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(orven_spawn_detached(argv), 0);
    // Returning within 5 s shows that the call does not wait for the 30 s sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    std::string text = wait_for_file(out);
    ASSERT_FALSE(text.empty());
    std::istringstream in(text);
    std::string fd0, fd1, fd2, stat;
    std::getline(in, fd0);
    std::getline(in, fd1);
    std::getline(in, fd2);
    std::getline(in, stat);
    EXPECT_EQ(fd0, "/dev/null");
    EXPECT_EQ(fd1, "/dev/null");
    EXPECT_EQ(fd2, "/dev/null");
    // stat: pid (comm) state ppid pgrp session tty_nr ...
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string state;
    long ppid, pgrp, session, tty;
    fields >> state >> ppid >> pgrp >> session >> tty;
    // stoi reads only the leading pid of the stat line.
    pid_t pid = std::stoi(stat);
    // A new session (whose leader, the intermediate process, is gone) and no
    // controlling terminal.
    EXPECT_NE(session, getsid(0));
    EXPECT_NE(session, pid);
    EXPECT_EQ(tty, 0);
    kill(pid, SIGKILL);

    // Both a null argv and an empty argv give -1.
    EXPECT_EQ(orven_spawn_detached(nullptr), -1);
    const char* empty[] = {nullptr};
    EXPECT_EQ(orven_spawn_detached(empty), -1);
}

TEST_F(ProcessTest, SignalsByNameThroughPs) {
    pid_t plain = start_sleeper(), by_path = start_sleeper(), other_case = start_sleeper();
    // The lines cover pid 1, this test's own pid, a plain name, a full path padded with tabs, a
    // trailing space and CR, and a name that differs only in case.
    std::string listing = "    1 victim\n" + std::to_string(getpid()) + " victim\n" + std::to_string(plain) +
                          " victim\n\t" + std::to_string(by_path) + "\t/usr/bin/victim \r\n" +
                          std::to_string(other_case) + " Victim\n";
    std::string uid = std::to_string(getuid());
    // The fake ps answers only when called with exactly these arguments; any other call prints
    // nothing and fails.
    fake("ps", {reply_text("-u " + uid + " -o pid=,comm=", listing)});
    const char* names[] = {"other", "victim"};
    orven_signal_procs(names, 2, SIGTERM);

    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0], "ps -u " + uid + " -o pid=,comm=");
    int status = 0;
    ASSERT_EQ(waitpid(plain, &status, 0), plain);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    ASSERT_EQ(waitpid(by_path, &status, 0), by_path);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // WNOHANG returning 0 means the differently cased sleeper was not signalled.
    EXPECT_EQ(waitpid(other_case, &status, WNOHANG), 0);  // still running
    kill(other_case, SIGKILL);
    waitpid(other_case, &status, 0);
}

TEST_F(ProcessTest, NothingIsSignalledWhenPsFails) {
    pid_t sleeper = start_sleeper();
    // ps lists the sleeper but exits 1, so its output must be ignored.
    fake("ps", {reply_text("-u " + std::to_string(getuid()) + " -o pid=,comm=", std::to_string(sleeper) + " sleep\n", 1)});
    const char* names[] = {"sleep"};
    orven_signal_procs(names, 1, SIGTERM);
    int status = 0;
    EXPECT_EQ(waitpid(sleeper, &status, WNOHANG), 0);
    kill(sleeper, SIGKILL);
    waitpid(sleeper, &status, 0);
    // Null names and a zero count must return without signalling anything.
    orven_signal_procs(nullptr, 1, SIGTERM);
    orven_signal_procs(names, 0, SIGTERM);
}

TEST(PsLine, Matching) {
    const char* names[] = {"orven-statusd", "orven-vkbd"};
    struct Case {
        const char* line;
        pid_t expect;
    } cases[] = {
        {"  4242 orven-statusd", 4242},
        {"4242 /usr/local/bin/orven-vkbd", 4242},
        {"\t4242\torven-vkbd \r", 4242},
        {"4242 /usr/bin/orven-vkbd/", 0},
        {"4242 Orven-vkbd", 0},
        {"4242 orven-statusd2", 0},
        {"1 orven-statusd", 0},
        {"0 orven-statusd", 0},
        {"777 orven-statusd", 0},  // ourselves
        {"x4242 orven-statusd", 0},
        {"4242", 0},
        {"", 0},
        {"99999999999 orven-statusd", 0},
    };
    // 777 plays this process's own pid. A target is returned only for a positive pid other than 1
    // and 777, followed by an exact case-sensitive name or the last path component. The other
    // cases expect 0: a trailing slash, a name with extra characters, a non-digit prefix, no name,
    // an empty line and a pid that overflows.
    for (const Case& c : cases)
        EXPECT_EQ(orven_plat::ps_line_target(c.line, strlen(c.line), names, 2, 777), c.expect) << c.line;
}

}  // namespace
