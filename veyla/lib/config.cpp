/*
 * Loads and saves Config as "key = value" lines. load_config reads the file up to
 * config_read_limit, and parse_config_text hands each pair to apply_line. normalize then brings
 * every field into range, so a missing or unreadable file simply yields the defaults. save_config
 * normalises a copy and writes all keys in a fixed order, with booleans as 1 or 0, which
 * parse_bool reads back.
 */
#include "veyla/lib/config.h"

#include "base/text.h"
#include "veyla/lib/files.h"
#include "veyla/lib/i18n.h"
#include "veyla/lib/paths.h"
#include "veyla/lib/text.h"

namespace veyla {

namespace {

int32_t clamp(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Keys arrive lower-cased and are matched exactly. Unknown keys are ignored, and a later duplicate
// overrides an earlier one. Numbers are taken by leading_int without range checks, because
// normalize clamps them afterwards. A boolean keeps its current value when the text is not
// recognised.
void apply_line(Config& c, const std::string& key, const std::string& value) {
    if (key == "default_reminder_min") c.default_reminder_min = leading_int(value);
    else if (key == "snooze_min") c.snooze_min = leading_int(value);
    else if (key == "sound_volume") c.sound_volume = leading_int(value);
    else if (key == "alarm_timeout_sec") c.alarm_timeout_sec = leading_int(value);
    else if (key == "all_day_reminder_hour") c.all_day_reminder_hour = leading_int(value);
    else if (key == "all_day_reminder_min") c.all_day_reminder_min = leading_int(value);
    else if (key == "sound_loop") c.sound_loop = parse_bool(value, c.sound_loop);
    else if (key == "week_starts_monday") c.week_starts_monday = parse_bool(value, c.week_starts_monday);
    else if (key == "use_dunstify") c.use_dunstify = parse_bool(value, c.use_dunstify);
    else if (key == "daemon_autostart") c.daemon_autostart = parse_bool(value, c.daemon_autostart);
    else if (key == "default_sound") c.default_sound = value;
    else if (key == "contact_sort") c.contact_sort = value;
    else if (key == "language") c.language = value;
}

// Lines are split on LF, lose a trailing CR and are trimmed. Lines starting with #, ; or [ are
// skipped, so section headers are ignored and all keys share one namespace. The split is at the
// first '=', so a value may itself contain '='. Example: "  Snooze_Min = 15 " becomes key
// "snooze_min" and value "15".
void parse_config_text(Config& c, std::string_view text) {
    text = base::without_bom(text);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view raw = text.substr(pos, eol - pos);
        pos = eol + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string line = trim_spaces(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
        const std::size_t eq = line.find('=');
        // A line without '=' is skipped rather than treated as an error.
        if (eq == std::string::npos) continue;
        apply_line(c, to_lower(trim_spaces(std::string_view(line).substr(0, eq))),
                   trim_spaces(std::string_view(line).substr(eq + 1)));
    }
}

const char* bool_digit(bool b) {
    return b ? "1" : "0";
}

}  // namespace

// Example: " Yes " gives true, while "2" or an empty text returns current unchanged.
bool parse_bool(std::string_view text, bool current) {
    const std::string v = to_lower(trim_spaces(text));
    if (v == "1" || v == "on" || v == "yes" || v == "true") return true;
    if (v == "0" || v == "no" || v == "off" || v == "false") return false;
    return current;
}

// Out-of-range values are clamped rather than reset. Examples: snooze_min 0 becomes 1 and
// sound_volume 150 becomes 100. A contact_sort outside the three names, such as "date", becomes
// "name".
void Config::normalize() {
    default_reminder_min = clamp(default_reminder_min, 0, 10080);
    snooze_min = clamp(snooze_min, 1, 120);
    default_sound = trim_spaces(default_sound);
    sound_volume = clamp(sound_volume, 0, 100);
    all_day_reminder_min = clamp(all_day_reminder_min, 0, 59);
    alarm_timeout_sec = clamp(alarm_timeout_sec, 5, 600);
    all_day_reminder_hour = clamp(all_day_reminder_hour, 0, 23);
    const std::string sort = to_lower(trim_spaces(contact_sort));
    contact_sort = (sort == "name" || sort == "org" || sort == "favorite") ? sort : "name";
    language = normalize_language(language);
}

Config load_config(const std::string& path) {
    Config c;
    std::string text;
    // When the read fails, the defaults stay and are still normalised.
    if (read_file(path.empty() ? config_path() : path, text, nullptr, config_read_limit)) parse_config_text(c, text);
    c.normalize();
    return c;
}

bool save_config(const Config& config, const std::string& path, std::string* error) {
    // The normalised copy is what gets written; the caller's config is left unchanged.
    Config c = config;
    c.normalize();
    std::string text;
    text += "# Veyla configuration\n";
    text += "default_reminder_min = " + std::to_string(c.default_reminder_min) + "\n";
    text += "snooze_min = " + std::to_string(c.snooze_min) + "\n";
    text += "default_sound = " + c.default_sound + "\n";
    text += "sound_volume = " + std::to_string(c.sound_volume) + "\n";
    text += std::string("sound_loop = ") + bool_digit(c.sound_loop) + "\n";
    text += "alarm_timeout_sec = " + std::to_string(c.alarm_timeout_sec) + "\n";
    text += "all_day_reminder_hour = " + std::to_string(c.all_day_reminder_hour) + "\n";
    text += "all_day_reminder_min = " + std::to_string(c.all_day_reminder_min) + "\n";
    text += std::string("week_starts_monday = ") + bool_digit(c.week_starts_monday) + "\n";
    text += std::string("use_dunstify = ") + bool_digit(c.use_dunstify) + "\n";
    text += std::string("daemon_autostart = ") + bool_digit(c.daemon_autostart) + "\n";
    text += "contact_sort = " + c.contact_sort + "\n";
    text += "language = " + c.language + "\n";
    return write_file_atomic(path.empty() ? config_path() : path, text, error);
}

}  // namespace veyla
