/*
 * Exercises AudioPlayer against fake players on PATH, reading each run's argument vector back from
 * the fakes' logs, and tests the program lookup and shell quoting it uses. Each test builds its
 * own FakePath, so only the named players exist and the other PATH directory holds just sh and
 * sleep. Players with no loop flag of their own loop inside a shell, so stop must end the whole
 * process group, and live_members checks that through /proc.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "veyla/daemon/audio_player.h"
#include "veyla/daemon/tests/test_util.h"
#include "veyla/lib/text.h"

namespace veyla {
namespace {

using Args = std::vector<std::string>;

// Processes of a process group that have not ended (zombies excluded).
int live_members(int pgid) {
    int count = 0;
    DIR* proc = opendir("/proc");
    // When /proc cannot be read this returns -1, which fails both the ">= 2" check and the "== 0"
    // check.
    if (!proc) return -1;
    while (struct dirent* e = readdir(proc)) {
        // Only numeric entries are processes.
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
        std::string stat;
        std::getline(in, stat);
        // The command name sits in parentheses and may contain spaces or ')', so fields are taken
        // after the last ')'. Skipping ") " leaves the state, parent pid and process group as
        // fields 0, 1 and 2.
        size_t close_paren = stat.rfind(')');
        if (close_paren == std::string::npos) continue;
        std::vector<std::string> f = split_fields(stat.substr(close_paren + 2), ' ');
        // A zombie (state Z) has ended but not been reaped, so it is not counted.
        if (f.size() > 2 && f[0] != "Z" && std::stoi(f[2]) == pgid) ++count;
    }
    closedir(proc);
    return count;
}

class Player : public ::testing::Test {
protected:
    // Each call rewrites the same alarm.wav in the fixture's directory and returns its path.
    std::string sound() {
        std::string p = files_.file("alarm.wav");
        test::write_text(p, "RIFF");
        return p;
    }
    // The argv of the first run of `name`, waiting for it to start.
    Args first_run(const test::FakePath& fakes, const std::string& name) {
        EXPECT_TRUE(test::wait_until([&] { return !fakes.runs(name).empty(); }));
        auto runs = fakes.runs(name);
        // After a failed wait the EXPECT above records the failure, and an empty vector stops
        // callers from indexing a missing run.
        return runs.empty() ? Args{} : runs[0];
    }
    testing_support::TempDir files_;
};

TEST_F(Player, ArgumentVectorsOfEveryPlayer) {
    // The volumes show each mapping. mpv takes the percentage capped at 100 (150 gives 100).
    // pw-play takes a fraction with two decimals (5 gives 0.05). paplay takes the percentage times
    // 65536/100, truncated (1 gives 655 and 50 gives 32768). ffplay takes the plain number, and
    // aplay takes none. mpv and ffplay loop by their own flags; the others loop inside a shell
    // that runs them by full path.
    struct Case {
        const char* player;
        bool loop;
        int volume;
        Args expected;  // "$F" stands for the file, "$P" for the player's path
    } cases[] = {
        {"mpv", false, 85, {"mpv", "--no-config", "--no-terminal", "--no-resume-playback", "--quiet", "--vo=null",
                            "--no-video", "--ao=pipewire,pulse,alsa", "--volume=85", "--loop=no", "$F"}},
        {"mpv", true, 150, {"mpv", "--no-config", "--no-terminal", "--no-resume-playback", "--quiet", "--vo=null",
                            "--no-video", "--ao=pipewire,pulse,alsa", "--volume=100", "--loop-file=inf", "$F"}},
        {"pw-play", false, 85, {"pw-play", "--volume=0.85", "$F"}},
        {"pw-play", false, 5, {"pw-play", "--volume=0.05", "$F"}},
        {"pw-play", false, 100, {"pw-play", "--volume=1.00", "$F"}},
        {"paplay", false, 50, {"paplay", "--volume=32768", "$F"}},
        {"paplay", false, 1, {"paplay", "--volume=655", "$F"}},
        {"paplay", false, 100, {"paplay", "--volume=65536", "$F"}},
        {"ffplay", false, 40, {"ffplay", "-nodisp", "-autoexit", "-loglevel", "quiet", "-volume", "40", "$F"}},
        {"ffplay", true, 40,
         {"ffplay", "-nodisp", "-autoexit", "-loglevel", "quiet", "-volume", "40", "-loop", "0", "$F"}},
        {"aplay", false, 30, {"aplay", "-q", "$F"}},
        // The shell loop runs the player by its path.
        {"paplay", true, 50, {"$P", "--volume=32768", "$F"}},
        {"pw-play", true, 85, {"$P", "--volume=0.85", "$F"}},
        {"aplay", true, 85, {"$P", "-q", "$F"}},
    };
    const std::string file = sound();
    for (const Case& c : cases) {
        test::FakePath fakes({c.player});
        AudioPlayer player;
        ASSERT_TRUE(player.play(file, c.loop, c.volume)) << c.player;
        Args got = first_run(fakes, c.player);
        Args expected = c.expected;
        for (std::string& a : expected) {
            if (a == "$F") a = file;
            if (a == "$P") a = fakes.dir() + "/" + c.player;
        }
        EXPECT_EQ(got, expected) << c.player << " loop " << c.loop;
        // While the player runs, path() reports the file it was given.
        EXPECT_EQ(player.path(), file);
        player.stop();
    }
}

TEST_F(Player, PlayerOrderPrefersMpv) {
    // mpv is chosen even though paplay and aplay are also on PATH.
    test::FakePath fakes({"paplay", "aplay", "mpv"});
    AudioPlayer player;
    ASSERT_TRUE(player.play(sound(), false, 50));
    first_run(fakes, "mpv");
    player.stop();
    EXPECT_TRUE(fakes.runs("paplay").empty());
    EXPECT_TRUE(fakes.runs("aplay").empty());
}

TEST_F(Player, RefusesWhatCannotPlay) {
    test::FakePath fakes({"paplay"});
    AudioPlayer player;
    const std::string file = sound();
    // NONE in any case and with spaces, an empty value, a directory and a missing file are all
    // refused before any player starts.
    for (const std::string& p : {std::string("NONE"), std::string("  none "), std::string("nOnE"), std::string(""),
                                 files_.path(), files_.file("missing.wav")}) {
        EXPECT_FALSE(player.play(p, false, 50)) << p;
        EXPECT_FALSE(player.is_playing());
    }
    // A volume of zero or below is refused as well.
    EXPECT_FALSE(player.play(file, false, 0));
    EXPECT_FALSE(player.play(file, false, -3));
    EXPECT_TRUE(fakes.runs("paplay").empty());
    // A FakePath with no names leaves no player on PATH, so a valid file and volume still fail.
    test::FakePath none({});
    EXPECT_FALSE(player.play(file, false, 50));
}

TEST_F(Player, PathStartingWithDashIsNotAnOption) {
    test::FakePath fakes({"paplay"});
    test::write_text(files_.file("-x.wav"), "RIFF");
    ASSERT_EQ(chdir(files_.path().c_str()), 0);
    AudioPlayer player;
    // The value is trimmed, and a relative name starting with '-' is passed as ./-x.wav so the
    // player cannot take it as an option.
    ASSERT_TRUE(player.play(" -x.wav ", false, 50));
    EXPECT_EQ(first_run(fakes, "paplay"), (Args{"paplay", "--volume=32768", "./-x.wav"}));
    player.stop();
}

TEST_F(Player, ShellLoopReplaysAndKeepsQuotesIntact) {
    test::FakePath fakes({"paplay"});
    fakes.set_mode("paplay", "quick");
    const std::string file = files_.file("it's here.wav");
    test::write_text(file, "RIFF");
    AudioPlayer player;
    ASSERT_TRUE(player.play(file, true, 50));
    // The shell loop must replay at least three times, and each replay must pass the name with its
    // single quote unbroken, which depends on the shell_quote form tested below.
    EXPECT_TRUE(test::wait_until([&] { return fakes.runs("paplay").size() >= 3; }));
    for (const Args& run : fakes.runs("paplay")) EXPECT_EQ(run.back(), file);
    EXPECT_TRUE(player.is_playing());
    player.stop();
    EXPECT_FALSE(player.is_playing());
}

TEST_F(Player, ShellLoopEndsWhenOnePlayFails) {
    test::FakePath fakes({"aplay"});
    // With the aplay fake in "fail" mode, the loop stops after its first run and the player
    // notices on its own that nothing is playing.
    fakes.set_mode("aplay", "fail");
    AudioPlayer player;
    ASSERT_TRUE(player.play(sound(), true, 50));
    EXPECT_TRUE(test::wait_until([&] { return !player.is_playing(); }));
    EXPECT_EQ(fakes.runs("aplay").size(), 1u);
}

TEST_F(Player, StopEndsTheWholeGroupWithinItsBound) {
    test::FakePath fakes({"pw-play"});
    AudioPlayer player;
    ASSERT_TRUE(player.play(sound(), true, 50));
    first_run(fakes, "pw-play");
    // pid() doubles as the process group id, so the player leads a group of its own.
    const int group = player.pid();
    EXPECT_GE(live_members(group), 2);  // the shell and the player it runs
    auto t0 = std::chrono::steady_clock::now();
    player.stop();
    // stop must return within 2 s even when a looping shell is running.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(player.pid(), -1);
    EXPECT_TRUE(player.path().empty());
    // The group's members are polled until none is left alive.
    EXPECT_TRUE(test::wait_until([&] { return live_members(group) == 0; }));
}

TEST_F(Player, PlayerIgnoringTermIsKilled) {
    test::FakePath fakes({"mpv"});
    fakes.set_mode("mpv", "ignore-term");
    AudioPlayer player;
    ASSERT_TRUE(player.play(sound(), false, 50));
    first_run(fakes, "mpv");
    const int pid = player.pid();
    auto t0 = std::chrono::steady_clock::now();
    player.stop();
    auto took = std::chrono::steady_clock::now() - t0;
    // Against a fake that ignores SIGTERM, stop waits at least 100 ms before the process ends
    // anyway. kill(pid, 0) failing shows that the pid no longer names a process.
    EXPECT_GE(took, std::chrono::milliseconds(100));
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_NE(kill(pid, 0), 0);
}

TEST_F(Player, NewPlayStopsThePreviousOne) {
    test::FakePath fakes({"mpv"});
    AudioPlayer player;
    ASSERT_TRUE(player.play(sound(), false, 50));
    first_run(fakes, "mpv");
    const int first = player.pid();
    // A second play ends the first player's process and starts a new one.
    ASSERT_TRUE(player.play(sound(), false, 50));
    EXPECT_NE(player.pid(), first);
    EXPECT_NE(kill(first, 0), 0);
}

TEST_F(Player, IdlePlayer) {
    AudioPlayer player;
    EXPECT_FALSE(player.is_playing());
    // Calling stop with nothing playing is allowed and leaves pid at -1.
    player.stop();
    EXPECT_EQ(player.pid(), -1);
}

TEST(FindProgram, Lookup) {
    test::FakePath fakes({"mpv"});
    std::string out = "unchanged";
    // Failed lookups leave out unchanged.
    EXPECT_FALSE(find_program("", out));
    EXPECT_FALSE(find_program("nosuch", out));
    EXPECT_EQ(out, "unchanged");
    ASSERT_TRUE(find_program("mpv", out));
    EXPECT_EQ(out, fakes.dir() + "/mpv");
    // A name containing a slash is taken as a path: it is returned as is when executable and is
    // never searched for on PATH.
    ASSERT_TRUE(find_program(fakes.dir() + "/mpv", out));
    EXPECT_EQ(out, fakes.dir() + "/mpv");
    EXPECT_FALSE(find_program("./nosuch/mpv", out));
    testing_support::ScopedEnv no_path("PATH", std::nullopt);
    EXPECT_FALSE(find_program("mpv", out));
}

TEST(ShellQuote, Words) {
    // Every word is wrapped in single quotes, inside which $, double quote and backquote need no
    // escaping. An embedded single quote closes the quoting, adds an escaped quote and reopens it.
    EXPECT_EQ(shell_quote(""), "''");
    EXPECT_EQ(shell_quote("a b"), "'a b'");
    EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
    EXPECT_EQ(shell_quote("$x\"`"), "'$x\"`'");
}

}  // namespace
}  // namespace veyla
