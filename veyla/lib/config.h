// The organizer's settings and their file config.ini (key = value lines).
#ifndef VEYLA_LIB_CONFIG_H
#define VEYLA_LIB_CONFIG_H

#include <cstdint>
#include <string>
#include <string_view>

namespace veyla {

struct Config {
    int32_t default_reminder_min = 10;  // 0..10080
    int32_t snooze_min = 10;            // 1..120
    std::string default_sound;          // trimmed; empty = built-in sound
    int32_t sound_volume = 85;          // 0..100
    bool sound_loop = true;
    int32_t alarm_timeout_sec = 60;     // 5..600
    int32_t all_day_reminder_hour = 9;  // 0..23
    int32_t all_day_reminder_min = 0;   // 0..59
    bool week_starts_monday = true;
    bool use_dunstify = true;
    bool daemon_autostart = true;
    std::string contact_sort = "name";  // "name", "org" or "favorite"
    std::string language = "auto";      // valid language code or "auto"

    // Brings every field into its allowed range.
    void normalize();
};

// "1"/"on"/"yes"/"true" and "0"/"no"/"off"/"false" (trimmed, any case);
// anything else keeps `current`.
bool parse_bool(std::string_view text, bool current);

// Reads `path` (config_path() when empty); never fails, always normalised.
Config load_config(const std::string& path = std::string());

// Writes a normalised copy atomically to `path` (config_path() when empty).
// On failure returns false and, when `error` is given, a translated message.
bool save_config(const Config& config, const std::string& path = std::string(),
                 std::string* error = nullptr);

}  // namespace veyla

#endif
