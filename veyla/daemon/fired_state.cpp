/*
 * Stores and restores the daemon's alarm memory as tab-separated lines. The file holds a header
 * comment, then one FIRED line per remembered key with its time, one SNOOZE line per snoozed alarm
 * and one WAITING line per alarm waiting its turn, in that order. SNOOZE and WAITING lines share
 * the twelve alarm fields that alarm_fields writes and read_alarm_fields reads back, and WAITING
 * lines add the lead minutes and the snoozed flag. Loading clears all three collections first,
 * then skips comments and unknown or short lines. An empty path selects the default file for both
 * saving and loading.
 */
#include "veyla/daemon/fired_state.h"

#include <algorithm>
#include <cstdlib>

#include "veyla/lib/files.h"
#include "veyla/lib/paths.h"
#include "veyla/lib/text.h"

namespace veyla {
namespace {

// Returns the given path unless it is empty; otherwise it fills storage with the default path and
// returns a reference to that. The caller's storage must therefore outlive any use of the result,
// which save and load arrange by declaring it just before the call.
const std::string& path_or_default(const std::string& path, std::string& storage) {
    if (!path.empty()) return path;
    storage = fired_state_path();
    return storage;
}

// Fields 2 to 13 of a SNOOZE or WAITING line: what ringing the alarm needs.
std::string alarm_fields(const Occurrence& o) {
    // After the tag, the fields are: fire time, occurrence time, year, month, day, uid, summary,
    // location, sound, all-day flag, start hour and start minute. Text fields pass through
    // tsv_field, so a tab or newline inside a summary cannot split the line.
    const Event& e = o.event;
    return std::to_string(o.fire_time) + "\t" + std::to_string(o.occurrence_time) + "\t" + std::to_string(o.year) +
           "\t" + std::to_string(o.month) + "\t" + std::to_string(o.day) + "\t" + tsv_field(e.uid) + "\t" +
           tsv_field(e.summary) + "\t" + tsv_field(e.location) + "\t" + tsv_field(e.sound) + "\t" +
           (e.all_day ? "1" : "0") + "\t" + std::to_string(e.start_hour) + "\t" + std::to_string(e.start_minute);
}

// Reads those fields from a line of at least ten; the event carries only
// what they hold, dated on the occurrence.
Occurrence read_alarm_fields(const std::vector<std::string>& f) {
    // f[0] is the tag, so f[1] to f[12] are the twelve fields that alarm_fields wrote. A line with
    // ten to twelve fields keeps the event's default all-day flag and start time.
    Occurrence o;
    o.fire_time = leading_int64(f[1]);
    o.occurrence_time = leading_int64(f[2]);
    o.year = leading_int(f[3]);
    o.month = leading_int(f[4]);
    o.day = leading_int(f[5]);
    // Lead is not among the shared fields: WAITING lines restore it afterwards from field 13, and
    // SNOOZE lines keep 0.
    o.lead_minutes = 0;
    o.event.uid = f[6];
    o.event.summary = f[7];
    o.event.location = f[8];
    o.event.sound = f[9];
    if (f.size() >= 13) {
        o.event.all_day = leading_int(f[10]) != 0;
        o.event.start_hour = leading_int(f[11]);
        o.event.start_minute = leading_int(f[12]);
    }
    o.event.start_year = o.year;
    o.event.start_month = o.month;
    o.event.start_day = o.day;
    return o;
}

}  // namespace

void FiredState::add_snooze(const Event& event, int64_t fire_time, int64_t occurrence_time, int32_t year,
                            int32_t month, int32_t day, int32_t lead_minutes) {
    Occurrence o;
    o.fire_time = fire_time;
    o.occurrence_time = occurrence_time;
    o.year = year;
    o.month = month;
    o.day = day;
    o.lead_minutes = lead_minutes;
    // Marked snoozed so that the popup shows the Snoozed tag instead of a lead, and so that
    // occurrence_less puts it ahead of an unsnoozed alarm with the same fire time.
    o.snoozed = true;
    o.event = event;
    snoozes.push_back(std::move(o));
}

bool FiredState::is_fired(const std::string& key) const { return fired.count(key) != 0; }

void FiredState::mark_fired(const std::string& key, int64_t time) { fired[key] = time; }

void FiredState::add_waiting(const Occurrence& o) {
    // Inserts before the first entry with a strictly later fire time, so equal fire times keep
    // their arrival order. For example, with entries at 100, 200 and 200, a new 200 goes after
    // both 200s and ahead of any 300.
    const auto later = std::find_if(waiting.begin(), waiting.end(),
                                    [&o](const Occurrence& w) { return w.fire_time > o.fire_time; });
    waiting.insert(later, o);
}

// Erases while iterating by taking the iterator that erase returns. An entry exactly max_age old
// is kept: with now 1000, time 400 and max_age 600, the entry stays.
void prune_fired(FiredState& state, int64_t now, int32_t max_age) {
    for (auto it = state.fired.begin(); it != state.fired.end();) {
        if (now - it->second > max_age) {
            it = state.fired.erase(it);
        } else {
            ++it;
        }
    }
}

std::string tsv_field(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast to unsigned keeps bytes of 0x80 and above, such as UTF-8 sequences, from
        // reading as negative and being replaced.
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return out;
}

bool save_fired_state(const FiredState& state, const std::string& path, std::string* error) {
    std::string text = "# Veyla alarm daemon state\n";
    // The map iterates in key order, so the FIRED lines come out sorted by key.
    for (const auto& [key, time] : state.fired) {
        text += "FIRED\t" + tsv_field(key) + "\t" + std::to_string(time) + "\n";
    }
    for (const Occurrence& o : state.snoozes) text += "SNOOZE\t" + alarm_fields(o) + "\n";
    // The popup of a waiting alarm also tells its lead and whether it was
    // snoozed.
    for (const Occurrence& o : state.waiting) {
        text += "WAITING\t" + alarm_fields(o) + "\t" + std::to_string(o.lead_minutes) + "\t" +
                (o.snoozed ? "1" : "0") + "\n";
    }
    std::string storage;
    return write_file_atomic(path_or_default(path, storage), text, error);
}

bool load_fired_state(FiredState& state, const std::string& path) {
    state.snoozes.clear();
    state.fired.clear();
    state.waiting.clear();
    std::string storage;
    std::string text;
    // A missing or unreadable file returns false, with all three collections already emptied.
    if (!read_file(path_or_default(path, storage), text, nullptr)) return false;
    for (std::string& line : split_fields(text, '\n')) {
        // Strips a trailing carriage return, so a file with CRLF line endings still matches the
        // tags and numbers.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = split_fields(line, '\t');
        if (f[0] == "FIRED" && f.size() >= 3) {
            long long time = leading_int64(f[2]);
            // Drops a FIRED entry whose key is empty or whose time is below 1.
            if (!f[1].empty() && time >= 1) state.fired[f[1]] = time;
        } else if (f[0] == "SNOOZE" && f.size() >= 10) {
            Occurrence o = read_alarm_fields(f);
            o.snoozed = true;
            // A snooze whose fire time did not parse to a positive number is dropped.
            if (o.fire_time > 0) state.snoozes.push_back(std::move(o));
        } else if (f[0] == "WAITING" && f.size() >= 10) {
            // Kept in the file's order, which is the order of their turns.
            Occurrence o = read_alarm_fields(f);
            // A line without fields 13 and 14 keeps lead 0 and is treated as not snoozed.
            if (f.size() >= 15) {
                o.lead_minutes = leading_int(f[13]);
                o.snoozed = leading_int(f[14]) != 0;
            }
            if (o.fire_time > 0) state.waiting.push_back(std::move(o));
        }
    }
    return true;
}

}  // namespace veyla
