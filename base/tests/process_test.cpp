#include "base/process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "testing/fixtures.h"

namespace {

using testing_support::TempDir;

TEST(RunWithInput, FeedsTheChildAndReportsItsStatus) {
    TempDir dir;
    const std::string out = dir.file("out");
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
    const base::ChildResult r = base::run_with_input(argv, std::string(1 << 20, 'x'), 200);
    EXPECT_TRUE(r.timed_out);
    EXPECT_FALSE(r.wrote_all);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(RunWithInput, MissingProgramExits127) {
    const char* argv[] = {"/nonexistent/program", nullptr};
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
    sigprocmask(SIG_BLOCK, &block, &old);
    const std::string script = "grep SigBlk /proc/self/status > '" + out + ".part' && mv '" + out + ".part' '" + out + "'";
    EXPECT_TRUE(base::spawn_detached(std::vector<std::string>{"sh", "-c", script}));
    sigprocmask(SIG_SETMASK, &old, nullptr);
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(TempDir::read(out), "SigBlk:\t0000000000000000\n");
    EXPECT_FALSE(base::spawn_detached(std::vector<std::string>{}));
}

}  // namespace
