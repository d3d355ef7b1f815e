/*
 * Tests audio backend detection, reading the default sink or source, setting volume and toggling
 * mute against fake command-line tools, plus the percent and wpctl parsers. Each helper installs
 * fakes that answer exact argument strings with canned files or text. only() rebuilds the bin
 * directory so one backend stands alone, and action_calls() drops the detection probes so each
 * case checks just the command the action issued.
 */
#include <string>
#include <vector>

#include "orven/plat/audio.h"
#include "orven/plat/internal/parse.h"
#include "orven/plat/tests/test_env.h"

using plat_test::reply_file;
using plat_test::reply_text;

namespace {

// PATH holds only the fakes: no real sound server is ever asked.
class AudioTest : public plat_test::PlatTest {
protected:
    // Gives a muted sink; the sink query doubles as the detection probe, which is why action_calls
    // filters it.
    void pipewire() {
        fake("wpctl", {reply_file("get-volume @DEFAULT_AUDIO_SINK@", "wpctl-get-volume-sink-muted.txt"),
                       reply_file("get-volume @DEFAULT_AUDIO_SOURCE@", "wpctl-get-volume-source.txt")},
             0);
    }
    // pactl info is the probe; the other four replies cover volume and mute for sink and source.
    void pulseaudio() {
        fake("pactl", {reply_file("info", "pactl-info.txt"),
                       reply_file("get-sink-volume @DEFAULT_SINK@", "pactl-get-sink-volume.txt"),
                       reply_file("get-source-volume @DEFAULT_SOURCE@", "pactl-get-source-volume.txt"),
                       reply_file("get-sink-mute @DEFAULT_SINK@", "pactl-get-sink-mute.txt"),
                       reply_file("get-source-mute @DEFAULT_SOURCE@", "pactl-get-source-mute.txt")},
             0);
    }
    void alsa() {
        fake("amixer", {reply_file("get Master", "amixer-get-master.txt"),
                        reply_file("get Capture", "amixer-get-capture.txt")},
             0);
    }
    // Input level and mute are given inline: 0.250 reads back as 25 and unmuted in GetDefault.
    void sndio() {
        fake("sndioctl", {reply_file("-n output.level", "sndioctl-output-level.txt"),
                          reply_file("-n output.mute", "sndioctl-output-mute.txt"),
                          reply_text("-n input.level", "0.250\n"), reply_text("-n input.mute", "0\n")},
             0);
    }
    // Leaves the fakes of one sound system alone on PATH.
    void only(const std::string& name) {
        // Removing the whole directory also drops the overriding fakes a previous case installed.
        std::filesystem::remove_all(bin());
        std::filesystem::create_directories(bin());
        if (name == "pipewire") pipewire();
        if (name == "pulseaudio") pulseaudio();
        if (name == "alsa") alsa();
        if (name == "sndio") sndio();
        clear_calls();
    }
    // The calls after the detection probes.
    std::vector<std::string> action_calls() {
        // Only the two probes are removed; any other call, such as a read before a set, stays and
        // fails the comparison.
        std::vector<std::string> all = calls(), out;
        for (const std::string& c : all)
            if (c != "wpctl get-volume @DEFAULT_AUDIO_SINK@" && c != "pactl info") out.push_back(c);
        return out;
    }
};

// Backends are added one after another without clearing, so each step checks priority: PipeWire
// over PulseAudio over sndio over ALSA.
TEST_F(AudioTest, Detection) {
    EXPECT_EQ(orven_detect_audio_backend(), ORVEN_AUDIO_NONE);
    alsa();
    EXPECT_EQ(orven_detect_audio_backend(), ORVEN_AUDIO_ALSA);
    sndio();
    EXPECT_EQ(orven_detect_audio_backend(), ORVEN_AUDIO_SNDIO);  // sndio wins over ALSA
    pulseaudio();
    EXPECT_EQ(orven_detect_audio_backend(), ORVEN_AUDIO_PULSEAUDIO);
    pipewire();
    EXPECT_EQ(orven_detect_audio_backend(), ORVEN_AUDIO_PIPEWIRE);
    // wpctl installed but no PipeWire answering: PulseAudio.
    fake("wpctl", {reply_text("get-volume @DEFAULT_AUDIO_SINK@", "Could not connect to PipeWire\n", 1)});
    EXPECT_EQ(orven_detect_audio_backend(), ORVEN_AUDIO_PULSEAUDIO);
    fake("pactl", {reply_text("info", "Connection failure: Connection refused\n", 1)});
    // With both servers refusing, detection drops to sndio, still ahead of the installed ALSA.
    EXPECT_EQ(orven_detect_audio_backend(), ORVEN_AUDIO_SNDIO);
}

TEST(AudioNames, Table) {
    EXPECT_STREQ(orven_audio_backend_name(ORVEN_AUDIO_NONE), "Unavailable");
    EXPECT_STREQ(orven_audio_backend_name(ORVEN_AUDIO_PIPEWIRE), "PipeWire");
    EXPECT_STREQ(orven_audio_backend_name(ORVEN_AUDIO_PULSEAUDIO), "PulseAudio");
    EXPECT_STREQ(orven_audio_backend_name(ORVEN_AUDIO_ALSA), "ALSA");
    EXPECT_STREQ(orven_audio_backend_name(ORVEN_AUDIO_SNDIO), "sndio");
    // A value outside the enum also gives Unavailable.
    EXPECT_STREQ(orven_audio_backend_name(static_cast<orven_audio_backend>(9)), "Unavailable");
}

TEST_F(AudioTest, GetDefault) {
    struct Case {
        const char* backend;
        bool source;
        int volume;
        bool muted;
    } cases[] = {
        {"pipewire", false, 43, true}, {"pipewire", true, 120, false},   {"pulseaudio", false, 73, true},
        {"pulseaudio", true, 150, false}, {"alsa", false, 60, true},     {"alsa", true, 40, false},
        {"sndio", false, 50, true},    {"sndio", true, 25, false},
    };
    // volume and muted start at values the case does not expect, so a field left unwritten fails
    // the check.
    for (const Case& c : cases) {
        only(c.backend);
        int volume = -7;
        bool muted = !c.muted;
        EXPECT_TRUE(orven_audio_get_default(c.source, &volume, &muted)) << c.backend << c.source;
        EXPECT_EQ(volume, c.volume) << c.backend << c.source;
        EXPECT_EQ(muted, c.muted) << c.backend << c.source;
        // Null outputs are accepted and the call must still succeed.
        EXPECT_TRUE(orven_audio_get_default(c.source, nullptr, nullptr));
    }
}

TEST_F(AudioTest, GetDefaultFailures) {
    int volume = -7;
    bool muted = false;
    EXPECT_FALSE(orven_audio_get_default(false, &volume, &muted));  // nothing installed
    // An amixer that exits with 1 makes the read fail.
    fake("amixer", {reply_text("get Master", "amixer: Unable to find simple control 'Master',0\n", 1)}, 1);
    EXPECT_FALSE(orven_audio_get_default(false, &volume, &muted));
    // No percentage: the volume stays as it was.
    fake("amixer", {reply_text("get Master", "Simple mixer control 'Master',0\n  Mono: Playback [on]\n")}, 1);
    EXPECT_TRUE(orven_audio_get_default(false, &volume, &muted));
    EXPECT_EQ(volume, -7);
    // An empty sndio level reply is a failure.
    fake("sndioctl", {reply_text("-n output.level", "")}, 1);
    EXPECT_FALSE(orven_audio_get_default(false, &volume, &muted));
}

// Each case pins the exact command, clamping included: 200 becomes 150% for PipeWire and
// PulseAudio and 100% for ALSA, -5 becomes 0%, and sndio maps 55 to 0.55 and 130 to 1.00.
TEST_F(AudioTest, SetVolumeCommands) {
    struct Case {
        const char* backend;
        bool source;
        int volume;
        const char* command;
    } cases[] = {
        {"pipewire", false, 200, "wpctl set-volume -l 1.25 @DEFAULT_AUDIO_SINK@ 150%"},
        {"pipewire", true, -5, "wpctl set-volume -l 1.5 @DEFAULT_AUDIO_SOURCE@ 0%"},
        {"pulseaudio", false, 120, "pactl set-sink-volume @DEFAULT_SINK@ 120%"},
        {"pulseaudio", true, 200, "pactl set-source-volume @DEFAULT_SOURCE@ 150%"},
        {"alsa", false, 200, "amixer -q set Master 100%"},
        {"alsa", true, -5, "amixer -q set Capture 0%"},
        {"sndio", false, 55, "sndioctl output.level=0.55"},
        {"sndio", true, 130, "sndioctl input.level=1.00"},
    };
    for (const Case& c : cases) {
        only(c.backend);
        clear_calls();
        EXPECT_TRUE(orven_audio_set_vol(c.source, c.volume)) << c.command;
        EXPECT_EQ(action_calls(), std::vector<std::string>{c.command});
    }
    // With no tools left on PATH the setter must report failure.
    std::filesystem::remove_all(bin());
    EXPECT_FALSE(orven_audio_set_vol(false, 50));
}

TEST_F(AudioTest, ToggleMuteCommands) {
    struct Case {
        const char* backend;
        bool source;
        const char* command;
    } cases[] = {
        {"pipewire", false, "wpctl set-mute @DEFAULT_AUDIO_SINK@ toggle"},
        {"pipewire", true, "wpctl set-mute @DEFAULT_AUDIO_SOURCE@ toggle"},
        {"pulseaudio", false, "pactl set-sink-mute @DEFAULT_SINK@ toggle"},
        {"pulseaudio", true, "pactl set-source-mute @DEFAULT_SOURCE@ toggle"},
        {"alsa", false, "amixer -q set Master toggle"},
        {"alsa", true, "amixer -q set Capture toggle"},
        {"sndio", false, "sndioctl output.mute=!"},
        {"sndio", true, "sndioctl input.mute=!"},
    };
    for (const Case& c : cases) {
        only(c.backend);
        clear_calls();
        EXPECT_TRUE(orven_audio_toggle_mute(c.source)) << c.command;
        EXPECT_EQ(action_calls(), std::vector<std::string>{c.command});
    }
    std::filesystem::remove_all(bin());
    // Toggling with no tools installed must fail too.
    EXPECT_FALSE(orven_audio_toggle_mute(true));
}

// The number directly before a % is taken; a % with no digits right before it fails the parse even
// with a later 50%, and a failed parse leaves volume at -1.
TEST(AudioParse, Percent) {
    struct Case {
        const char* text;
        bool found;
        int volume;
    } cases[] = {{"Front Left: Playback 52 [60%] [on]", true, 60}, {"/  73% /", true, 73}, {"100%", true, 100},
                 {"[%] 50%", false, -1},                           {"no percent", false, -1}, {"", false, -1}};
    for (const Case& c : cases) {
        int volume = -1;
        EXPECT_EQ(orven_plat::parse_percent(c.text, &volume), c.found) << c.text;
        EXPECT_EQ(volume, c.volume) << c.text;
    }
    int volume = 0;
    bool muted = true;
    // wpctl gives a fraction: 0.43 becomes 43, [MUTED] sets muted, and its absence clears it.
    EXPECT_TRUE(orven_plat::parse_wpctl_volume("Volume: 0.43 [MUTED]\n", &volume, &muted));
    EXPECT_EQ(volume, 43);
    EXPECT_TRUE(muted);
    EXPECT_TRUE(orven_plat::parse_wpctl_volume("Volume: 0.29\n", &volume, &muted));
    EXPECT_EQ(volume, 29);
    EXPECT_FALSE(muted);
    EXPECT_FALSE(orven_plat::parse_wpctl_volume("Could not connect", &volume, &muted));
}

}  // namespace
