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
// runtime directory. When the chime had to be written and could not be,
// `write_error` (when given) says why and the path names no file; it is
// emptied otherwise.
std::string default_alarm_wav(std::string* write_error = nullptr);
// The file an alarm plays, "" for silence; `write_error` as above.
std::string resolve_alarm_sound(std::string_view event_sound, const Config& config,
                                std::string* write_error = nullptr);

}  // namespace veyla

#endif
