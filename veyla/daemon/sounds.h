// Sound values of events and settings: "NONE" is silent, empty defers to
// the default, anything else is a file path. Resolution to a playable file
// and the catalogue of selectable sounds.
#ifndef VEYLA_DAEMON_SOUNDS_H
#define VEYLA_DAEMON_SOUNDS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "veyla/lib/config.h"

namespace veyla {

struct SoundEntry {
    std::string value;
    std::string label;
    std::string group;
};

bool is_audio_file(std::string_view name);
// `default_label` may be null.
std::string sound_display_name(std::string_view value, const char* default_label);
void scan_sound_dir(const std::string& dir, const std::string& group, std::vector<SoundEntry>& out, size_t max,
                    int depth);
std::vector<SoundEntry> sound_catalogue(size_t max);

// An installed default_alarm.wav, else the chime synthesised into the
// runtime directory.
std::string default_alarm_wav();
// The file an alarm plays, "" for silence.
std::string resolve_alarm_sound(std::string_view event_sound, const Config& config);

}  // namespace veyla

#endif
