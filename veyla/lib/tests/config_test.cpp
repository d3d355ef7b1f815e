/*
 * Tests configuration loading, saving and normalisation: defaults for a missing file, the read
 * size limit, line syntax, boolean words, clamping of numbers, normalisation of strings, and the
 * round trip through save_config. load_text writes the given text to config.ini in a temporary
 * directory and loads it; each call overwrites the same file.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "veyla/lib/config.h"
#include "veyla/lib/files.h"
#include "testing/fixtures.h"

namespace veyla {
namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;

Config load_text(const TempDir& dir, const std::string& text) {
    const std::string path = dir.file("config.ini");
    // Binary mode keeps CR LF and other bytes exactly as given.
    std::ofstream(path, std::ios::binary) << text;
    return load_config(path);
}

TEST(Config, DefaultsWhenMissing) {
    TempDir dir;
    const Config c = load_config(dir.file("none.ini"));
    EXPECT_EQ(c.default_reminder_min, 10);
    EXPECT_EQ(c.snooze_min, 10);
    EXPECT_EQ(c.default_sound, "");
    EXPECT_EQ(c.sound_volume, 85);
    EXPECT_TRUE(c.sound_loop);
    EXPECT_EQ(c.alarm_timeout_sec, 60);
    EXPECT_EQ(c.all_day_reminder_hour, 9);
    EXPECT_EQ(c.all_day_reminder_min, 0);
    EXPECT_TRUE(c.week_starts_monday);
    EXPECT_TRUE(c.use_dunstify);
    EXPECT_TRUE(c.daemon_autostart);
    EXPECT_EQ(c.contact_sort, "name");
    EXPECT_EQ(c.language, "auto");
}

// A configuration up to its read bound is read; a larger one is a file that
// cannot be opened: the defaults apply.
TEST(Config, ReadUpToItsBound) {
    TempDir dir;
    const std::string head = "snooze_min = 7\n";
    // A sparse file of exactly config_read_limit bytes is read; one byte more and the head line is
    // ignored, so the default 10 applies.
    EXPECT_EQ(load_config(dir.sparse("at.ini", config_read_limit, head)).snooze_min, 7);
    EXPECT_EQ(load_config(dir.sparse("past.ini", config_read_limit + 1, head)).snooze_min, 10);
}

TEST(Config, LineRules) {
    TempDir dir;
    Config c = load_text(dir, "[general]\n; comment\nsnooze_min=0\n");
    // 0 clamps to the minimum 1; keys are case-insensitive, and text after the number is ignored.
    EXPECT_EQ(c.snooze_min, 1);
    EXPECT_EQ(c.default_reminder_min, 10);
    c = load_text(dir, "Snooze_Min = 5 minutes\r\n");
    EXPECT_EQ(c.snooze_min, 5);
    c = load_text(dir, "snooze_min = five\n");
    // A non-numeric value also ends at the minimum 1.
    EXPECT_EQ(c.snooze_min, 1);
    c = load_text(dir, "default_sound = a = b\n  # note\nno equals here\n");
    // The value starts after the first '=' and is trimmed; comment lines and lines without '=' are
    // skipped.
    EXPECT_EQ(c.default_sound, "a = b");
    c = load_text(dir, "sound_volume = 20\nsound_volume = 30");  // last wins, no final LF
    EXPECT_EQ(c.sound_volume, 30);
    c = load_text(dir, "\xEF\xBB\xBF" "default_reminder_min = 33\n");  // an editor's byte-order mark
    EXPECT_EQ(c.default_reminder_min, 33);
}

TEST(Config, BooleansKeepValueOnUnknownWords) {
    TempDir dir;
    // Unknown words leave the previous value; OFF and no are recognised as false in any case.
    Config c = load_text(dir, "sound_loop = maybe\nuse_dunstify = 2\ndaemon_autostart = OFF\nweek_starts_monday = no\n");
    EXPECT_TRUE(c.sound_loop);
    EXPECT_TRUE(c.use_dunstify);
    EXPECT_FALSE(c.daemon_autostart);
    EXPECT_FALSE(c.week_starts_monday);
    c = load_text(dir, "sound_loop = off\nsound_loop = maybe\n");
    EXPECT_FALSE(c.sound_loop);
    EXPECT_TRUE(parse_bool(" YES ", false));
    EXPECT_FALSE(parse_bool("False", true));
    // An empty word returns the fallback given.
    EXPECT_TRUE(parse_bool("", true));
}

TEST(Config, Clamps) {
    TempDir dir;
    const Config c = load_text(dir,
                               "default_reminder_min = 20000\nalarm_timeout_sec = 1\nsound_volume = -3\n"
                               "all_day_reminder_hour = 30\nall_day_reminder_min = 75\nsnooze_min = 500\n"
                               "default_reminder_min = 99999999999999999999\n");
    // default_reminder_min caps at 10080 even for a number too large for an int; the other limits
    // are timeout at least 5, volume at least 0, hour at most 23, minute at most 59, and snooze at
    // most 120.
    EXPECT_EQ(c.default_reminder_min, 10080);
    EXPECT_EQ(c.alarm_timeout_sec, 5);
    EXPECT_EQ(c.sound_volume, 0);
    EXPECT_EQ(c.all_day_reminder_hour, 23);
    EXPECT_EQ(c.all_day_reminder_min, 59);
    EXPECT_EQ(c.snooze_min, 120);
}

TEST(Config, StringsAreNormalised) {
    TempDir dir;
    struct Case {
        const char* line;
        const char* sort;
        const char* language;
    };
    // contact_sort is lower-cased and any other value becomes "name"; a language containing path
    // characters, or left empty, stays "auto", while locale forms are kept.
    const Case cases[] = {
        {"contact_sort = Org", "org", "auto"},      {"contact_sort = company", "name", "auto"},
        {"contact_sort = FAVORITE", "favorite", "auto"}, {"language = ../../x", "name", "auto"},
        {"language =", "name", "auto"},              {"language = de", "name", "de"},
        {"language = pt_BR.UTF-8@x", "name", "pt_BR.UTF-8@x"},
    };
    for (const auto& c : cases) {
        const Config cfg = load_text(dir, std::string(c.line) + "\n");
        EXPECT_EQ(cfg.contact_sort, c.sort) << c.line;
        EXPECT_EQ(cfg.language, c.language) << c.line;
    }
}

TEST(Config, SaveWritesNormalisedCopyAndReadsBack) {
    TempDir dir;
    Config c;
    c.snooze_min = 500;
    c.default_sound = "  /x/ring.ogg ";
    c.sound_loop = false;
    c.contact_sort = "Org";
    c.language = " fr ";
    const std::string path = dir.file("sub/config.ini");
    ASSERT_TRUE(save_config(c, path));
    // Normalisation is applied to a copy before writing.
    EXPECT_EQ(c.snooze_min, 500);  // the caller's record is not changed
    std::string text;
    ASSERT_TRUE(read_file(path, text));
    // Every key is written in fixed order, with booleans as 0 or 1 and trimmed, normalised
    // strings.
    EXPECT_EQ(text,
              "# Veyla configuration\n"
              "default_reminder_min = 10\n"
              "snooze_min = 120\n"
              "default_sound = /x/ring.ogg\n"
              "sound_volume = 85\n"
              "sound_loop = 0\n"
              "alarm_timeout_sec = 60\n"
              "all_day_reminder_hour = 9\n"
              "all_day_reminder_min = 0\n"
              "week_starts_monday = 1\n"
              "use_dunstify = 1\n"
              "daemon_autostart = 1\n"
              "contact_sort = org\n"
              "language = fr\n");
    Config normalised = c;
    normalised.normalize();
    const Config back = load_config(path);
    EXPECT_EQ(back.snooze_min, normalised.snooze_min);
    EXPECT_EQ(back.default_sound, normalised.default_sound);
    EXPECT_EQ(back.sound_loop, normalised.sound_loop);
    EXPECT_EQ(back.contact_sort, normalised.contact_sort);
    EXPECT_EQ(back.language, normalised.language);
    EXPECT_EQ(back.default_reminder_min, normalised.default_reminder_min);
}

TEST(Config, EmptyPathMeansConfigDirectory) {
    TempDir dir;
    // An empty path goes through config_dir(), which this variable overrides; the missing "cfg"
    // directory is created.
    ScopedEnv env("VEYLA_CONFIG_DIR", dir.path() + "/cfg");
    Config c;
    c.sound_volume = 33;
    ASSERT_TRUE(save_config(c));
    EXPECT_EQ(load_config().sound_volume, 33);
}

TEST(Config, SaveFailureReportsMessage) {
    TempDir dir;
    std::ofstream(dir.file("file")) << "x";
    std::string error;
    // The parent path is a regular file, so the directory cannot be created and the message names
    // the target path.
    EXPECT_FALSE(save_config(Config{}, dir.file("file/config.ini"), &error));
    EXPECT_EQ(error, "Cannot create directory for: " + dir.file("file/config.ini"));
}

}  // namespace
}  // namespace veyla
