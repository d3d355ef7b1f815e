/*
 * Checks how alarm sounds are named, listed and resolved, and where the default alarm file is
 * found or synthesised. The Sounds fixture points HOME, the config and runtime directories and the
 * system root into one temporary tree and makes cwd the working directory. Every lookup therefore
 * sees only the files a test creates. The destructor resets the system root so later tests use the
 * real one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "veyla/daemon/sounds.h"
#include "veyla/daemon/system_root.h"
#include "veyla/daemon/tests/test_util.h"

namespace veyla {
namespace {

namespace fs = std::filesystem;

// Creates the parent directories and a four-byte file; the code under test goes by name and
// existence.
void touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    test::write_text(path, "RIFF");
}

class Sounds : public ::testing::Test {
protected:
    // root_ is declared before the ScopedEnv members, so it exists when their initialisers call
    // root_.file. It is also removed only after they have restored the variables.
    Sounds()
        : home_("HOME", root_.file("home")),
          config_("VEYLA_CONFIG_DIR", root_.file("config")),
          runtime_("VEYLA_RUNTIME_DIR", root_.file("run")) {
        fs::create_directories(root_.file("home"));
        fs::create_directories(root_.file("sys"));
        fs::create_directories(root_.file("cwd"));
        fs::current_path(root_.file("cwd"));
        set_system_root_for_tests(root_.file("sys"));
    }
    ~Sounds() override { set_system_root_for_tests(""); }

    testing_support::TempDir root_;
    testing_support::ScopedEnv home_, config_, runtime_;
};

TEST(SoundNames, AudioExtensions) {
    struct Case {
        const char* name;
        bool audio;
    } cases[] = {
        {"a.MP3", true},   {"b.Opus", true},  {"c.wav", true},  {"d.aif", true},  {".ogg", true},
        {"noext", false},  {"dot.", false},   {"x.wav.bak", false}, {"x.txt", false}, {"", false},
    };
    // Matching ignores case and looks only at the last extension. A bare ".ogg" counts, while no
    // dot, a trailing dot or ".wav.bak" does not.
    for (const Case& c : cases) EXPECT_EQ(is_audio_file(c.name), c.audio) << c.name;
}

TEST(SoundNames, DisplayNames) {
    // Values are trimmed first. NONE in any case means silence, and a path shows only its last
    // component.
    EXPECT_EQ(sound_display_name("  NoNe ", nullptr), "Silent (No Sound)");
    EXPECT_EQ(sound_display_name(" /a/b/ring.ogg ", nullptr), "ring.ogg");
    // A trailing slash leaves no last component, so the value is shown whole.
    EXPECT_EQ(sound_display_name("/a/b/", nullptr), "/a/b/");
    EXPECT_EQ(sound_display_name("plain.wav", nullptr), "plain.wav");
    // A blank value takes the given name, falling back to "Default Chime" when that name is empty
    // or null.
    EXPECT_EQ(sound_display_name("  ", "Mine"), "Mine");
    EXPECT_EQ(sound_display_name("", ""), "Default Chime");
    EXPECT_EQ(sound_display_name("", nullptr), "Default Chime");
}

TEST_F(Sounds, CatalogueOrderGroupsAndDepth) {
    touch(root_.file("home/Ringtones/b.ogg"));
    touch(root_.file("home/Ringtones/a.wav"));
    touch(root_.file("home/Ringtones/notes.txt"));
    touch(root_.file("home/Ringtones/.hidden.wav"));
    touch(root_.file("home/Ringtones/sub/c.mp3"));
    touch(root_.file("home/Ringtones/sub/deeper/d.mp3"));
    touch(root_.file("home/Ringtones/sub/deeper/deepest/e.mp3"));
    touch(root_.file("home/Music/song.flac"));
    touch(root_.file("sys/usr/share/sounds/freedesktop/stereo/bell.oga"));
    touch(root_.file("sys/usr/share/sounds/alarm.wav"));
    // The two fixed rows come first, followed by user ringtones, Music, freedesktop sounds and
    // other system sounds. Non-audio and hidden files are skipped. Ringtones are searched two
    // directory levels deep, which keeps d.mp3 and drops e.mp3.
    auto all = sound_catalogue(100);
    std::vector<std::string> rows;
    for (const SoundEntry& e : all) rows.push_back(e.group + "|" + e.label + "|" + e.value);
    const std::string r = root_.file("home/Ringtones");
    const std::string s = root_.file("sys/usr/share/sounds");
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "Built-in|Built-in Default Chime|",
                        "Silent|Silent (Notification Only)|NONE",
                        "User|a.wav|" + r + "/a.wav",
                        "User|b.ogg|" + r + "/b.ogg",
                        "User|c.mp3|" + r + "/sub/c.mp3",
                        "User|d.mp3|" + r + "/sub/deeper/d.mp3",
                        "Music|song.flac|" + root_.file("home/Music/song.flac"),
                        "Freedesktop|bell.oga|" + s + "/freedesktop/stereo/bell.oga",
                        "System|alarm.wav|" + s + "/alarm.wav",
                    }));
}

TEST_F(Sounds, CatalogueMaximumCountsEveryRow) {
    for (const char* n : {"a", "b", "c", "d", "e", "f"}) touch(root_.file("home/Ringtones/" + std::string(n) + ".wav"));
    // The limit counts the Built-in and Silent rows, which are kept even when it is lower, so 0
    // and 2 both give those two. A limit of 5 leaves room for a, b and c.
    EXPECT_EQ(sound_catalogue(0).size(), 2u);
    EXPECT_EQ(sound_catalogue(2).size(), 2u);
    auto five = sound_catalogue(5);
    ASSERT_EQ(five.size(), 5u);
    EXPECT_EQ(five.back().label, "c.wav");
}

TEST_F(Sounds, ResolveFallsThroughMissingFiles) {
    const std::string own = root_.file("own.wav");
    const std::string def = root_.file("def.wav");
    touch(own);
    touch(def);
    Config c;
    c.default_sound = def;
    // An event's own sound wins after trimming, and "none" means silence.
    EXPECT_EQ(resolve_alarm_sound(" " + own + " ", c), own);
    EXPECT_EQ(resolve_alarm_sound("none", c), "");
    EXPECT_EQ(resolve_alarm_sound("", c), def);
    // A missing file falls through to the configured default.
    EXPECT_EQ(resolve_alarm_sound(root_.file("missing.wav"), c), def);
    // A NONE default makes a blank value silent, but an event's own file still plays.
    c.default_sound = " NONE ";
    EXPECT_EQ(resolve_alarm_sound("", c), "");
    EXPECT_EQ(resolve_alarm_sound(own, c), own);
    c.default_sound = root_.file("gone.wav");
    // When both files are missing, the synthesised default in the runtime directory is used.
    EXPECT_EQ(resolve_alarm_sound(root_.file("missing.wav"), c), root_.file("run/veyla_default_alarm.wav"));
}

TEST_F(Sounds, DefaultAlarmIsSynthesisedOnceIntoTheRuntimeDirectory) {
    const std::string rt = root_.file("run/veyla_default_alarm.wav");
    EXPECT_EQ(default_alarm_wav(), rt);
    struct stat st;
    ASSERT_EQ(stat(rt.c_str(), &st), 0);
    // 422444 bytes matches the chime layout checked in the tones tests.
    EXPECT_EQ(st.st_size, 422444);
    // An existing file is returned untouched, so synthesis happens only once.
    test::write_text(rt, "kept");
    EXPECT_EQ(default_alarm_wav(), rt);
    EXPECT_EQ(test::read_text(rt), "kept");
}

TEST_F(Sounds, InstalledDefaultAlarmsWinInOrder) {
    // Each newly created candidate outranks the earlier ones: the config directory beats the
    // system share, which beats ./build, which beats ./data. Candidates under the working
    // directory come back relative, and nothing is synthesised while any candidate exists.
    touch(root_.file("cwd/data/default_alarm.wav"));
    EXPECT_EQ(default_alarm_wav(), "data/default_alarm.wav");
    touch(root_.file("cwd/build/default_alarm.wav"));
    EXPECT_EQ(default_alarm_wav(), "build/default_alarm.wav");
    touch(root_.file("sys/usr/share/veyla/default_alarm.wav"));
    EXPECT_EQ(default_alarm_wav(), root_.file("sys/usr/share/veyla/default_alarm.wav"));
    touch(root_.file("config/default_alarm.wav"));
    EXPECT_EQ(default_alarm_wav(), root_.file("config/default_alarm.wav"));
    EXPECT_FALSE(test::file_exists(root_.file("run/veyla_default_alarm.wav")));
}

TEST_F(Sounds, UnwritableFallbackStillGivesItsPath) {
    touch(root_.file("run"));  // a file where the directory should be
    // Here "run" is a regular file, so the write cannot succeed, yet the path still comes back.
    EXPECT_EQ(default_alarm_wav(), root_.file("run/veyla_default_alarm.wav"));
}

}  // namespace
}  // namespace veyla
