// Default audio sink or source through the sound system's own tool
// (wpctl, pactl, sndioctl, amixer).
#ifndef ORVEN_PLAT_AUDIO_H
#define ORVEN_PLAT_AUDIO_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    ORVEN_AUDIO_NONE = 0,
    ORVEN_AUDIO_PIPEWIRE = 1,
    ORVEN_AUDIO_PULSEAUDIO = 2,
    ORVEN_AUDIO_ALSA = 3,
    ORVEN_AUDIO_SNDIO = 4
} orven_audio_backend;

// Probes the tools each time: wpctl answering, pactl answering, sndioctl
// installed, amixer installed.
orven_audio_backend orven_detect_audio_backend(void);
// "PipeWire", "PulseAudio", "ALSA", "sndio", else "Unavailable".
const char* orven_audio_backend_name(orven_audio_backend backend);

// source selects the default source (microphone) instead of the sink.
// volume in percent (100 nominal); either output may be NULL.
bool orven_audio_get_default(bool source, int* volume, bool* muted);
// Clamped to 0..150 (PipeWire, PulseAudio) or 0..100 (ALSA, sndio).
bool orven_audio_set_vol(bool source, int volume);
bool orven_audio_toggle_mute(bool source);

#ifdef __cplusplus
}
#endif

#endif
