/*
 * Turns sound setting values into playable files and builds the list a user picks sounds from.
 * resolve_alarm_sound falls back from the event's value to the configured default and then to
 * default_alarm_wav. That function searches installed copies and finally synthesises a chime into
 * the runtime directory. sound_catalogue puts the built-in and silent choices first, then walks a
 * fixed set of directories with scan_sound_dir. The walk recurses, skips dot entries and repeated
 * paths, and stops once the size cap is reached.
 */
#include "veyla/daemon/sounds.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/env.h"
#include "base/exe_dir.h"
#include "veyla/daemon/system_root.h"
#include "veyla/daemon/tones.h"
#include "veyla/lib/i18n.h"
#include "veyla/lib/paths.h"
#include "veyla/lib/text.h"

namespace veyla {
namespace {

constexpr const char* kAudioExtensions[] = {"wav", "ogg",  "oga",  "mp3", "m4a", "aac",
                                            "flac", "aiff", "opus", "aif", "wma"};

bool is_regular_file(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool is_audio_file(std::string_view name) {
    size_t dot = name.rfind('.');
    // A name with no dot, or ending in one, has no extension; the extension is lower-cased before
    // the check, so "Ring.OGG" counts.
    if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
    std::string ext = to_lower(name.substr(dot + 1));
    for (const char* known : kAudioExtensions) {
        if (ext == known) return true;
    }
    return false;
}

std::string sound_display_name(std::string_view value, const char* default_label) {
    std::string v = trim_spaces(value);
    if (v.empty()) {
        if (default_label && *default_label) return default_label;
        return tr("Default Chime");
    }
    if (iequals(v, "NONE")) return tr("Silent (No Sound)");
    size_t slash = v.rfind('/');
    // A value ending in '/' is shown whole; otherwise only its last component is, e.g.
    // "/usr/share/sounds/bell.oga" shows as "bell.oga".
    if (slash == std::string::npos || slash + 1 == v.size()) return v;
    return v.substr(slash + 1);
}

void scan_sound_dir(const std::string& dir, const std::string& group, std::vector<SoundEntry>& out, size_t max,
                    int depth) {
    // depth is 0 at each catalogue root, so the root and at most two levels below it are read; max
    // counts entries already in out, including the built-in ones.
    if (out.size() >= max || depth == 3) return;
    std::vector<std::string> names;
    {
        DIR* d = opendir(dir.c_str());
        if (!d) return;
        while (struct dirent* entry = readdir(d)) {
            if (entry->d_name[0] == '.') continue;
            names.emplace_back(entry->d_name);
        }
        closedir(d);
    }
    // Sorting makes the catalogue order independent of the order readdir returns.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (out.size() >= max) return;
        std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            scan_sound_dir(path, group, out, max, depth + 1);
        } else if (S_ISREG(st.st_mode) && is_audio_file(name)) {
            // Needed because /usr/share/sounds is scanned after its freedesktop/stereo
            // subdirectory, which would otherwise list those files twice.
            bool seen = std::any_of(out.begin(), out.end(), [&path](const SoundEntry& e) { return e.value == path; });
            if (!seen) out.push_back({path, sound_display_name(path, nullptr), group});
        }
    }
}

std::vector<SoundEntry> sound_catalogue(size_t max) {
    std::vector<SoundEntry> out;
    out.push_back({"", tr("Built-in Default Chime"), tr("Built-in")});
    out.push_back({"NONE", tr("Silent (Notification Only)"), tr("Silent")});
    const std::string home = base::home_dir();
    scan_sound_dir(home + "/Ringtones", tr("User"), out, max, 0);
    scan_sound_dir(home + "/Music", tr("Music"), out, max, 0);
    scan_sound_dir(system_path("/usr/share/sxmo/ringtones"), tr("System"), out, max, 0);
    scan_sound_dir(system_path("/usr/share/sounds/freedesktop/stereo"), "Freedesktop", out, max, 0);
    scan_sound_dir(system_path("/usr/share/sounds"), tr("System"), out, max, 0);
    return out;
}

std::string default_alarm_wav(std::string* write_error) {
    if (write_error) write_error->clear();
    std::vector<std::string> candidates = {config_dir() + "/default_alarm.wav",
                                           system_path("/usr/share/veyla") + "/default_alarm.wav"};
    const std::string exe = base::exe_dir();
    if (!exe.empty()) candidates.push_back(exe + "/default_alarm.wav");
    // These relative candidates are tried against the current working directory.
    candidates.push_back("build/default_alarm.wav");
    candidates.push_back("data/default_alarm.wav");
    for (const std::string& c : candidates) {
        if (is_regular_file(c)) return c;
    }
    std::string rt = runtime_dir() + "/veyla_default_alarm.wav";
    if (!is_regular_file(rt)) write_default_chime(rt, write_error);
    return rt;
}

std::string resolve_alarm_sound(std::string_view event_sound, const Config& config, std::string* write_error) {
    if (write_error) write_error->clear();
    std::string s = trim_spaces(event_sound);
    // NONE is checked before any file test, so a silent event never falls back to the default; an
    // event path that is not a regular file falls through to the configured default.
    if (iequals(s, "NONE")) return "";
    if (is_regular_file(s)) return s;
    std::string d = trim_spaces(config.default_sound);
    if (iequals(d, "NONE")) return "";
    if (is_regular_file(d)) return d;
    return default_alarm_wav(write_error);
}

}  // namespace veyla
