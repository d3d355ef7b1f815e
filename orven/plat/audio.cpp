/*
 * Reads and changes the default audio sink or source by running the sound system's command-line
 * tool and parsing its text output. Every public call first re-detects the backend, then builds
 * that tool's argv from the Target chosen by the source flag. PipeWire and PulseAudio count only
 * when their tool answers, while sndio and ALSA only need the tool installed. Commands run with a
 * timeout of 600 ms, or 500 ms for sndioctl, and success means the tool exited with 0.
 */
#include "orven/plat/audio.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orven/plat/internal/parse.h"
#include "orven/plat/run.h"

namespace {

constexpr int kProbeMs = 600;
constexpr int kSndioMs = 500;

// Names one default device in each tool's own terms, plus sndioctl's level, mute and toggle
// controls for it.
struct Target {
    const char* wpctl;
    const char* pactl;
    const char* alsa;
    const char* sndio_level;
    const char* sndio_mute;
    const char* sndio_toggle;
};

constexpr Target kSink{"@DEFAULT_AUDIO_SINK@", "@DEFAULT_SINK@", "Master", "output.level", "output.mute", "output.mute=!"};
constexpr Target kSource{"@DEFAULT_AUDIO_SOURCE@", "@DEFAULT_SOURCE@", "Capture", "input.level", "input.mute",
                         "input.mute=!"};

const Target& target_of(bool source) { return source ? kSource : kSink; }

// Runs without an output buffer and returns the status orven_run_cmd_timeout reports.
int run(const char* const* argv, int timeout_ms) { return orven_run_cmd_timeout(argv, nullptr, 0, timeout_ms); }

// True only when the command returns 0; out then holds its captured text.
bool run_capture(const char* const* argv, char* out, size_t size, int timeout_ms) {
    return orven_run_cmd_timeout(argv, out, size, timeout_ms) == 0;
}

}  // namespace

extern "C" orven_audio_backend orven_detect_audio_backend(void) {
    char out[256];
    // Being installed is not enough: wpctl must print "Volume:" for the default sink.
    if (orven_have_cmd("wpctl")) {
        const char* argv[] = {"wpctl", "get-volume", kSink.wpctl, nullptr};
        if (run_capture(argv, out, sizeof out, kProbeMs) && strstr(out, "Volume:")) return ORVEN_AUDIO_PIPEWIRE;
    }
    if (orven_have_cmd("pactl")) {
        // "Default Sink:" comes some 350 bytes into `pactl info`: a 256-byte
        // capture never saw it.
        char info[1024];
        const char* argv[] = {"pactl", "info", nullptr};
        if (run_capture(argv, info, sizeof info, kProbeMs) && strstr(info, "Default Sink:"))
            return ORVEN_AUDIO_PULSEAUDIO;
    }
    // The order sets priority, so a system with several tools installed gets the first that
    // passes.
    if (orven_have_cmd("sndioctl")) return ORVEN_AUDIO_SNDIO;
    if (orven_have_cmd("amixer")) return ORVEN_AUDIO_ALSA;
    return ORVEN_AUDIO_NONE;
}

extern "C" const char* orven_audio_backend_name(orven_audio_backend backend) {
    switch (backend) {
        case ORVEN_AUDIO_PIPEWIRE: return "PipeWire";
        case ORVEN_AUDIO_PULSEAUDIO: return "PulseAudio";
        case ORVEN_AUDIO_ALSA: return "ALSA";
        case ORVEN_AUDIO_SNDIO: return "sndio";
        default: return "Unavailable";
    }
}

extern "C" bool orven_audio_get_default(bool source, int* volume, bool* muted) {
    const Target& t = target_of(source);
    char out[1024];
    switch (orven_detect_audio_backend()) {
        case ORVEN_AUDIO_PIPEWIRE: {
            const char* argv[] = {"wpctl", "get-volume", t.wpctl, nullptr};
            // One command's output fills both the volume and the mute flag.
            return run_capture(argv, out, sizeof out, kProbeMs) && orven_plat::parse_wpctl_volume(out, volume, muted);
        }
        case ORVEN_AUDIO_PULSEAUDIO: {
            const char* argv[] = {"pactl", source ? "get-source-volume" : "get-sink-volume", t.pactl, nullptr};
            if (!run_capture(argv, out, sizeof out, kProbeMs)) return false;
            // The parse result is not checked, so the call returns true once the command itself
            // succeeded.
            if (volume) orven_plat::parse_percent(out, volume);
            if (muted) {
                const char* mute_argv[] = {"pactl", source ? "get-source-mute" : "get-sink-mute", t.pactl, nullptr};
                // A failed mute query leaves *muted unchanged without failing the call.
                if (run_capture(mute_argv, out, sizeof out, kProbeMs)) *muted = strstr(out, "yes") != nullptr;
            }
            return true;
        }
        case ORVEN_AUDIO_ALSA: {
            const char* argv[] = {"amixer", "get", t.alsa, nullptr};
            if (!run_capture(argv, out, sizeof out, kProbeMs)) return false;
            if (volume) orven_plat::parse_percent(out, volume);
            // Any "[off]" anywhere in the output counts as muted.
            if (muted) *muted = strstr(out, "[off]") != nullptr;
            return true;
        }
        case ORVEN_AUDIO_SNDIO: {
            const char* argv[] = {"sndioctl", "-n", t.sndio_level, nullptr};
            // Empty output counts as failure rather than being read as level 0.
            if (!run_capture(argv, out, sizeof out, kSndioMs) || !out[0]) return false;
            // sndioctl reports a fraction. Non-finite or negative values become 0, and values
            // above 1000 are capped so the product fits an int; for example, "0.753" gives
            // lround(75.3) = 75.
            double level = strtod(out, nullptr);
            if (!isfinite(level) || level < 0) level = 0;
            if (level > 1000) level = 1000;
            if (volume) *volume = static_cast<int>(lround(level * 100));
            if (muted) {
                const char* mute_argv[] = {"sndioctl", "-n", t.sndio_mute, nullptr};
                if (run_capture(mute_argv, out, sizeof out, kSndioMs)) *muted = strtod(out, nullptr) != 0;
            }
            return true;
        }
        default: return false;
    }
}

extern "C" bool orven_audio_set_vol(bool source, int volume) {
    const Target& t = target_of(source);
    // wide covers 0..150 and narrow 0..100. For example, 130 gives wide 130 and narrow 100, and −5
    // gives 0 for both.
    int wide = volume < 0 ? 0 : volume > 150 ? 150 : volume;
    int narrow = wide > 100 ? 100 : wide;
    char value[32];
    switch (orven_detect_audio_backend()) {
        case ORVEN_AUDIO_PIPEWIRE: {
            snprintf(value, sizeof value, "%d%%", wide);
            // wpctl itself caps the sink at 125 % (below the 150 % range): kept
            // as the library has always set it.
            const char* argv[] = {"wpctl", "set-volume", "-l", source ? "1.5" : "1.25", t.wpctl, value, nullptr};
            return run(argv, kProbeMs) == 0;
        }
        case ORVEN_AUDIO_PULSEAUDIO: {
            snprintf(value, sizeof value, "%d%%", wide);
            const char* argv[] = {"pactl", source ? "set-source-volume" : "set-sink-volume", t.pactl, value, nullptr};
            return run(argv, kProbeMs) == 0;
        }
        case ORVEN_AUDIO_ALSA: {
            snprintf(value, sizeof value, "%d%%", narrow);
            const char* argv[] = {"amixer", "-q", "set", t.alsa, value, nullptr};
            return run(argv, kProbeMs) == 0;
        }
        case ORVEN_AUDIO_SNDIO: {
            // The level is written as a fraction; for example, narrow 75 gives
            // "output.level=0.75".
            snprintf(value, sizeof value, "%s=%.2f", t.sndio_level, narrow / 100.0);
            const char* argv[] = {"sndioctl", value, nullptr};
            return run(argv, kSndioMs) == 0;
        }
        default: return false;
    }
}

extern "C" bool orven_audio_toggle_mute(bool source) {
    const Target& t = target_of(source);
    switch (orven_detect_audio_backend()) {
        case ORVEN_AUDIO_PIPEWIRE: {
            // Each tool's own toggle form is used, so the current mute state is never read first.
            const char* argv[] = {"wpctl", "set-mute", t.wpctl, "toggle", nullptr};
            return run(argv, kProbeMs) == 0;
        }
        case ORVEN_AUDIO_PULSEAUDIO: {
            const char* argv[] = {"pactl", source ? "set-source-mute" : "set-sink-mute", t.pactl, "toggle", nullptr};
            return run(argv, kProbeMs) == 0;
        }
        case ORVEN_AUDIO_ALSA: {
            const char* argv[] = {"amixer", "-q", "set", t.alsa, "toggle", nullptr};
            return run(argv, kProbeMs) == 0;
        }
        case ORVEN_AUDIO_SNDIO: {
            const char* argv[] = {"sndioctl", t.sndio_toggle, nullptr};
            return run(argv, kSndioMs) == 0;
        }
        default: return false;
    }
}
