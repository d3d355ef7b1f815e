// The file-system, clock and host-process words on a VM with only the
// bootstrap loaded. Disk tests work in a private temporary directory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "vesk/host/tests/interrupting_thread.h"
#include "vesk/host/system/random_draw.h"
#include "vesk/core/vm.h"
#include "vesk/host/tests/host_harness.h"
#include "testing/fixtures.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::run_vesk;

using vesk::testing::Case;
using vesk::testing::expect_cases;

class SystemWordsTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return tmp_.file(name); }
    void write_file(const std::string& name, const std::string& bytes) const { tmp_.write(name, bytes); }
    static int64_t mtime_of(const std::string& p) {
        struct stat st {};
        EXPECT_EQ(stat(p.c_str(), &st), 0);
        return st.st_mtim.tv_sec;
    }
    static std::string stat_map(int exists, int isdir, int isfile, int64_t mtime, int64_t size) {
        return "{ \"exists\": " + std::to_string(exists) + ", \"isdir\": " + std::to_string(isdir) +
               ", \"isfile\": " + std::to_string(isfile) + ", \"mtime\": " + std::to_string(mtime) +
               ", \"size\": " + std::to_string(size) + " }";
    }

    testing_support::TempDir tmp_{"vesk-system"};
};

// Byte order puts 'A' (0x41) before '_' (0x5F) before any lowercase name (0x61 up), so "_link"
// sits between "A" and "a dir". The dangling symlink is listed even though its target does not
// exist.
TEST_F(SystemWordsTest, ListdSortsByByteValue) {
    write_file("b", "");
    write_file("A", "");
    write_file("c", "");
    fs::create_directory(path("a dir"));
    fs::create_symlink("nowhere", path("_link"));
    const auto r = run_vesk("\"" + tmp_.path() + "\" listd");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.joined(), "[ \"A\" \"_link\" \"a dir\" \"b\" \"c\" ]");
    // An empty directory lists as "[]", with no inner spaces.
    EXPECT_EQ(run_vesk("\"" + path("a dir") + "\" listd").joined(), "[]");
}

// A regular file and a missing path get the same "directory not found" error. The integer 3 shows
// up as type 0 in the type error.
TEST_F(SystemWordsTest, ListdRefusesWhatIsNoDirectory) {
    write_file("f", "x");
    expect_cases({
        {"\"" + path("f") + "\" listd", "", "directory not found: '" + path("f") + "'"},
        {"\"" + path("missing") + "\" listd", "", "directory not found: '" + path("missing") + "'"},
        {"3 listd", "", "expected listd, got type 0"},
    });
}

// The link case expects the target's size and the target's mtime, so fstat reports what the link
// points to. Missing and empty paths give the all-zero map with no error; only a non-string
// argument, here a Q-form reported as type 2, raises.
TEST_F(SystemWordsTest, FstatReportsFilesDirectoriesLinksAndMissingPaths) {
    write_file("five", "12345");
    fs::create_directory(path("d"));
    fs::create_symlink(path("five"), path("link"));
    expect_cases({
        {"\"" + path("five") + "\" fstat", stat_map(1, 0, 1, mtime_of(path("five")), 5), ""},
        {"\"" + path("link") + "\" fstat", stat_map(1, 0, 1, mtime_of(path("five")), 5), ""},
        {"\"" + path("d") + "\" fstat", stat_map(1, 1, 0, mtime_of(path("d")), 0), ""},
        {"\"" + path("missing") + "\" fstat", stat_map(0, 0, 0, 0, 0), ""},
        {"\"\" fstat", stat_map(0, 0, 0, 0, 0), ""},
        {"[] fstat", "", "expected fstat, got type 2"},
    });
    // A positive directory mtime keeps the "d" case from matching the all-zero map of a missing
    // path.
    EXPECT_GT(mtime_of(path("d")), 0);
}

TEST_F(SystemWordsTest, RemovingAndMakingDirectories) {
    write_file("file", "x");
    write_file("other", "x");
    fs::create_directory(path("empty"));
    fs::create_directory(path("full"));
    write_file("full/x", "");
    // Expected error text with the NUL kept inside: the word reports the whole name rather than
    // stopping at the NUL, and "file", the text before it, must survive (checked below).
    const std::string nul_name = path("file") + std::string(1, '\0') + "b";
    expect_cases({
        {"\"" + path("missing") + "\" delf", "", "cannot remove file '" + path("missing") + "'"},
        {"\"" + path("full") + "\" delf", "", "cannot remove file '" + path("full") + "'"},
        {"\"" + path("full") + "\" deld", "", "cannot remove directory '" + path("full") + "'"},
        {"\"" + path("missing") + "\" deld", "", "cannot remove directory '" + path("missing") + "'"},
        {"\"" + path("full") + "\" maked", "", "cannot create directory '" + path("full") + "'"},
        {"\"" + path("no/sub") + "\" maked", "", "cannot create directory '" + path("no/sub") + "'"},
        // The text before the NUL names another file; it must stay.
        {"\"" + path("file") + "\\x00b\" delf", "", "cannot remove file '" + nul_name + "'"},
        {"1 delf", "", "expected delf, got type 0"},
        {"1 maked", "", "expected maked, got type 0"},
        {"1 deld", "", "expected deld, got type 0"},
        // delf takes an empty directory, deld a file.
        {"\"" + path("empty") + "\" delf \"" + path("other") + "\" deld \"" + path("new") + "\" maked", "", ""},
    });
    // These checks confirm the side effects of the final chained case and that the failed calls
    // left things as they were. "file" is untouched, the empty directory and the plain file are
    // gone, "new" exists, and the failed nested maked created no parent.
    EXPECT_TRUE(fs::exists(path("file")));
    EXPECT_FALSE(fs::exists(path("empty")));
    EXPECT_FALSE(fs::exists(path("other")));
    EXPECT_TRUE(fs::is_directory(path("new")));
    EXPECT_FALSE(fs::exists(path("no")));
}

TEST_F(SystemWordsTest, CwdAndChdir) {
    const fs::path before = fs::current_path();
    // chdir changes the directory of the whole test process, so the old directory is restored
    // right after the run, before any check can fail and skip the restore.
    const auto r = run_vesk("\"" + tmp_.path() + "\" chdir cwd");
    fs::current_path(before);
    EXPECT_EQ(r.error, "");
    // The temporary path is canonicalised because cwd reports the resolved directory, which may
    // differ from the spelled path when it passes through a symlink.
    EXPECT_EQ(r.joined(), "\"" + fs::canonical(tmp_.path()).string() + "\"");
    expect_cases({
        {"\"" + path("missing") + "\" chdir", "", "cannot chdir to '" + path("missing") + "'"},
        {"1 chdir", "", "expected chdir, got type 0"},
    });
    // The failing chdir cases must leave the process directory where it was restored to.
    EXPECT_EQ(fs::current_path(), before);
}

// The set variable keeps its inner space, the empty variable gives "" rather than None, and only
// the unset one gives None. A name with a trailing NUL gives None instead of looking up the text
// before the NUL.
TEST(SystemWords, Getenv) {
    setenv("VESK_TEST_SET", "a b", 1);
    setenv("VESK_TEST_EMPTY", "", 1);
    unsetenv("VESK_TEST_UNSET");
    expect_cases({
        {"\"VESK_TEST_SET\" getenv \"VESK_TEST_EMPTY\" getenv \"VESK_TEST_UNSET\" getenv", "\"a b\" \"\" None", ""},
        {"\"VESK_TEST_SET\\x00\" getenv", "None", ""},
        {"1 getenv", "", "expected getenv, got type 0"},
    });
}

// hseval pushes the exit status, and a shell killed by a signal reports 128 plus the signal: kill
// -9 gives 137, kill -15 gives 143. hscap pushes the output and then the status, keeping NUL bytes
// in the output. A command containing NUL makes hscap raise but makes hseval push -1.
TEST(SystemWords, ShellStatuses) {
    expect_cases({
        {"\"true\" hseval \"exit 3\" hseval \"kill -9 $$\" hseval", "0 3 137", ""},
        {"\"echo hi\" hscap", "\"hi\\n\" 0", ""},
        {"\"printf 'a\\\\0b'; exit 4\" hscap", "\"a\\0b\" 4", ""},
        {"\"kill -15 $$\" hscap", "\"\" 143", ""},
        {"1 hseval", "", "expected hseval, got type 0"},
        {"1 hscap", "", "expected hscap, got type 0"},
        {"\"true\\x00x\" hscap", "", "failed to spawn command: true" + std::string(1, '\0') + "x"},
        {"\"true\\x00x\" hseval", "-1", ""},
    });
}

TEST(SystemWords, HscapOutputIsLongerThanOneChunk) {
    // Ten thousand zero bytes must arrive whole; swap brings the captured string above the status
    // so slen measures it, leaving "0 10000".
    const auto r = run_vesk("\"head -c 10000 /dev/zero\" hscap swap slen");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.joined(), "0 10000");
}

// A signal during the capture must not end it early: the command's later
// output still arrives.
TEST(SystemWords, HscapSurvivesSignals) {
    // The result is declared outside the block so it outlives the InterruptingThread's scope, and
    // the checks run with no interrupts in flight.
    testing::RunResult r;
    {
        testing::InterruptingThread interrupts;
        r = run_vesk("\"printf a; sleep 0.2; printf b\" hscap");
    }
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.joined(), "\"ab\" 0");
}

TEST(SystemWords, SleepWithoutTimeAndThroughSignals) {
    // Zero, negative and fractional durations all return without error; a string duration fails as
    // type 1.
    expect_cases({
        {"0 sleep -5 sleep 1.9 sleep", "", ""},
        {"\"1\" sleep", "", "expected sleep, got type 1"},
    });
    testing::InterruptingThread interrupts;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(run_vesk("50 sleep").error, "");
    // With interrupts arriving, "50 sleep" still takes at least 50 ms, so an interrupted sleep
    // resumes instead of returning early.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
}

TEST(SystemWords, Clocks) {
    const auto r = run_vesk("time clock clock");
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.stack.size(), 3u);
    const double now = std::stod(r.stack[0]);
    EXPECT_GT(now, 1.6e9);  // after 2020
    // Two clock readings taken in order must not go backwards.
    EXPECT_LE(std::stod(r.stack[1]), std::stod(r.stack[2]));
}

TEST(SystemWords, HsargsGivesTheScriptArguments) {
    testing::HostVM vm;
    vm.load_stdlib("");
    // Run before script_args is set, this gives the empty list checked as stack[0].
    vm.eval_source("hsargs", "<eval>");
    host(vm).script_args = {"vesk", "a b", ""};
    vm.eval_source("hsargs", "<eval>");
    ASSERT_EQ(vm.stack.size(), 2u);
    EXPECT_EQ(repr_value(vm.stack[0]), "[]");
    // All three arguments come back in order, including the empty string.
    EXPECT_EQ(repr_value(vm.stack[1]), "[ \"vesk\" \"a b\" \"\" ]");
}

// Default-seeded draws, worked out independently of this code.
TEST(SystemWords, RandDrawsExactly) {
    testing::HostVM vm;
    vm.load_stdlib("");
    host(vm).rng = std::mt19937_64{};
    // The bounds 0, -5 and 1 all give 0, as does 6 with this seed; the other values are the
    // default-seeded draws reduced to their bounds.
    vm.eval_source("0 rand -5 rand 10 rand 1000000 rand 1 rand 9223372036854775807 rand 6 rand", "<eval>");
    std::string got;
    for (const auto& v : vm.stack) got += repr_value(v) + " ";
    EXPECT_EQ(got, "0 0 7 250480 0 8731469323574217160 0 ");
    EXPECT_EQ(run_vesk("\"3\" rand").error, "expected rand, got type 1");
}

TEST(SystemWords, RandRejectsBiasedDraws) {
    // The scripted generator hands out its draws in order; at() throws if draw_below asks for more
    // than were scripted, and next counts how many were taken.
    struct Scripted {
        std::vector<uint64_t> draws;
        size_t next = 0;
        uint64_t operator()() { return draws.at(next++); }
    };
    // n = 2^63 + 1: the draw 2 falls in the biased low band and is redrawn.
    Scripted g{{2, 3}};
    EXPECT_EQ(draw_below(g, (uint64_t{1} << 63) + 1), 1u);
    EXPECT_EQ(g.next, 2u);
    Scripted h{{0, 5}};
    // The draw 0 is redrawn and 5 then gives 0, not 5 mod 3 = 2, so the mapping is not a plain
    // remainder; next == 2 proves exactly one redraw.
    EXPECT_EQ(draw_below(h, 3), 0u);
    EXPECT_EQ(h.next, 2u);
    Scripted once{{UINT64_MAX}};
    // The largest possible draw maps to the top value 9 and is accepted at once, with only one
    // draw scripted.
    EXPECT_EQ(draw_below(once, 10), 9u);
}

TEST(SystemWordsDeathTest, HsexitEndsTheProcessWithTheLowBits) {
    EXPECT_EXIT(run_vesk("7 hsexit"), ::testing::ExitedWithCode(7), "");
    // Only the low eight bits of the code reach the exit status, so 256 exits with 0; a string
    // argument raises before any exit.
    EXPECT_EXIT(run_vesk("256 hsexit"), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(run_vesk("\"1\" hsexit").error, "expected hsexit, got type 1");
}

}  // namespace
}  // namespace vesk
