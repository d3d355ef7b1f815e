/*
 * Turns event lists into iCalendar 2.0 or vCalendar 1.0 text, and the save functions write that
 * text to a path with write_file_atomic. write_icalendar and write_vcalendar emit a calendar
 * header, then one VEVENT per event in list order through write_ical_event or write_vcal_event,
 * then the closing line; every line ends in CR LF. The iCalendar path folds its text properties
 * and RRULE, writes all-day ends as exclusive dates and describes reminders as VALARM blocks with
 * a relative TRIGGER. The vCalendar path writes unfolded lines, a short-form RRULE and an absolute
 * DALARM time.
 */
#include "veyla/lib/calendar_writer.h"

#include <cstdio>

#include "base/text.h"

#include "veyla/lib/config.h"
#include "veyla/lib/date.h"
#include "veyla/lib/files.h"
#include "veyla/lib/process.h"
#include "veyla/lib/text.h"

namespace veyla {

namespace {

// The first physical line may hold 74 octets, and later ones 73 because each continuation starts
// with a space, so every line holds at most 74 octets before CR LF.
constexpr std::size_t kFirstPiece = 74;
constexpr std::size_t kLaterPiece = 73;

// Only hour and minute are clamped; year, month and day are printed as given and seconds are
// always 00, with no Z suffix. Example: (2024, 3, 5, 25, -1) gives "20240305T230000".
std::string date_time(int year, int month, int day, int hour, int minute) {
    const int h = hour < 0 ? 0 : (hour > 23 ? 23 : hour);
    const int m = minute < 0 ? 0 : (minute > 59 ? 59 : minute);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d00", year, month, day, h, m);
    return buf;
}

// Recurrence parts are written unescaped; a control byte in one (possible
// after a quoted-printable import) would split the content line.
std::string rule_part(std::string_view text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out.push_back(c);
    return out;
}

// An event with an empty uid gets an id from make_unique_id("ev") on every write; the event itself
// is not changed.
std::string uid_for_writing(const Event& ev) {
    return ev.uid.empty() ? make_unique_id("ev") : ev.uid;
}

// Appends text and CR LF with no folding or escaping, so callers pass only text that is already
// escaped or has a fixed form.
void line(std::string& out, std::string_view text) {
    out.append(text);
    out.append("\r\n");
}

// INTERVAL is left out for 1 or less, and COUNT and UNTIL are both written when both are set;
// until is copied as stored. Example: freq "weekly", interval 2, byday "mo,we", count 5 gives
// "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=5".
std::string icalendar_rule(const Event& ev) {
    std::string rule = "RRULE:FREQ=" + rule_part(to_upper(ev.freq));
    if (ev.interval > 1) rule += ";INTERVAL=" + std::to_string(ev.interval);
    // freq is case-insensitive everywhere, so a lower-case "weekly" keeps its days.
    if (iequals(ev.freq, "WEEKLY") && !ev.byday.empty()) rule += ";BYDAY=" + rule_part(to_upper(ev.byday));
    if (ev.count > 0) rule += ";COUNT=" + std::to_string(ev.count);
    if (!ev.until.empty()) rule += ";UNTIL=" + rule_part(ev.until);
    return rule;
}

// Short form: the first letter of the upper-cased freq, then the interval (at least 1), then the
// days for WEEKLY, then an end. Example: "weekly", interval 1, byday "mo, we", until "20240601"
// gives "RRULE:W1 MO WE 20240601T235959". The comparison runs after to_upper, so any case of
// "weekly" keeps its days.
std::string vcalendar_rule(const Event& ev) {
    const std::string freq = rule_part(to_upper(ev.freq));
    std::string rule = "RRULE:" + freq.substr(0, 1) + std::to_string(ev.interval < 1 ? 1 : ev.interval);
    if (freq == "WEEKLY" && !ev.byday.empty()) {
        for (const std::string& piece : split_fields(rule_part(to_upper(ev.byday)), ',')) {
            const std::string day = trim_spaces(piece);
            if (!day.empty()) rule += " " + day;
        }
    }
    // A set until takes precedence over count and is extended to the last second of that day.
    // Without until, "#count" is written even when count is 0.
    if (!ev.until.empty()) rule.append(" ").append(rule_part(ev.until)).append("T235959");
    else rule += " #" + std::to_string(ev.count);
    return rule;
}

// Free-text properties go through escape_text and write_folded_line. An empty summary is written
// as "Event", and the alarm text falls back to "Reminder".
void write_ical_event(std::string& out, const Event& ev, const Config& config) {
    line(out, "BEGIN:VEVENT");
    write_folded_line(out, "UID:" + escape_text(uid_for_writing(ev)));
    write_folded_line(out, "SUMMARY:" + (ev.summary.empty() ? std::string("Event") : escape_text(ev.summary)));
    // An end before the start is raised to the start, then one day is added. Example: start and
    // end 2024-03-05 give DTEND 20240306.
    if (ev.all_day) {
        line(out, "DTSTART;VALUE=DATE:" + format_date_basic(ev.start_year, ev.start_month, ev.start_day));
        Date end{ev.end_year, ev.end_month, ev.end_day};
        if (compare_dates(end.year, end.month, end.day, ev.start_year, ev.start_month, ev.start_day) < 0)
            end = Date{ev.start_year, ev.start_month, ev.start_day};
        end = add_days(end, 1);  // iCalendar's all-day end is exclusive
        line(out, "DTEND;VALUE=DATE:" + format_date_basic(end.year, end.month, end.day));
    } else {
        line(out, "DTSTART:" + date_time(ev.start_year, ev.start_month, ev.start_day, ev.start_hour, ev.start_minute));
        line(out, "DTEND:" + date_time(ev.end_year, ev.end_month, ev.end_day, ev.end_hour, ev.end_minute));
    }
    if (!ev.location.empty()) write_folded_line(out, "LOCATION:" + escape_text(ev.location));
    if (!ev.description.empty()) write_folded_line(out, "DESCRIPTION:" + escape_text(ev.description));
    if (!ev.categories.empty()) write_folded_line(out, "CATEGORIES:" + escape_text(ev.categories));
    if (!ev.sound.empty()) write_folded_line(out, "X-VEYLA-SOUND:" + escape_text(ev.sound));
    if (!ev.freq.empty()) write_folded_line(out, icalendar_rule(ev));
    // A reminder of -1 writes only the NONE marker and no alarm. A reminder of -2 writes the
    // DEFAULT marker and still writes a VALARM, whose lead comes from effective_reminder_minutes.
    // Any other value writes just the VALARM.
    if (ev.reminder == -1) {
        line(out, "X-VEYLA-REMINDER:NONE");
    } else {
        if (ev.reminder == -2) line(out, "X-VEYLA-REMINDER:DEFAULT");
        line(out, "BEGIN:VALARM");
        line(out, "ACTION:DISPLAY");
        write_folded_line(out, "DESCRIPTION:" + (ev.summary.empty() ? std::string("Reminder") : escape_text(ev.summary)));
        line(out, "TRIGGER:" + format_trigger(effective_reminder_minutes(ev, config)));
        line(out, "END:VALARM");
    }
    line(out, "END:VEVENT");
}

// Every line here is written unfolded. There is no sound property and no reminder marker, and an
// all-day event runs from 00:00 on its start date to 23:59 on its end date inclusive.
void write_vcal_event(std::string& out, const Event& ev, const Config& config) {
    line(out, "BEGIN:VEVENT");
    line(out, "UID:" + escape_text(uid_for_writing(ev)));
    line(out, "SUMMARY:" + (ev.summary.empty() ? std::string("Event") : escape_text(ev.summary)));
    if (ev.all_day) {
        line(out, "DTSTART:" + date_time(ev.start_year, ev.start_month, ev.start_day, 0, 0));
        line(out, "DTEND:" + date_time(ev.end_year, ev.end_month, ev.end_day, 23, 59));
    } else {
        line(out, "DTSTART:" + date_time(ev.start_year, ev.start_month, ev.start_day, ev.start_hour, ev.start_minute));
        line(out, "DTEND:" + date_time(ev.end_year, ev.end_month, ev.end_day, ev.end_hour, ev.end_minute));
    }
    if (!ev.location.empty()) line(out, "LOCATION:" + escape_text(ev.location));
    if (!ev.description.empty()) line(out, "DESCRIPTION:" + escape_text(ev.description));
    if (!ev.categories.empty()) line(out, "CATEGORIES:" + escape_text(ev.categories));
    if (!ev.freq.empty()) line(out, vcalendar_rule(ev));
    // A lead of -1 means no DALARM line. Any other lead is subtracted from the start minute of the
    // day.
    const int lead = effective_reminder_minutes(ev, config);
    if (lead != -1) {
        // The alarm counts back from the start; for all-day events from the
        // configured all-day reminder time.
        int64_t t = (ev.all_day ? int64_t{config.all_day_reminder_hour} * 60 + config.all_day_reminder_min
                                : int64_t{ev.start_hour} * 60 + ev.start_minute) -
                    lead;
        Date date{ev.start_year, ev.start_month, ev.start_day};
        // A negative time borrows whole days. Example: start 00:10 with lead 30 gives t = -20, so
        // days_back = (20 + 1439) / 1440 = 1, t becomes 1420, and the alarm is 23:40 on the
        // previous day. An all-day event with the hour 9 setting and lead 1440 gives t = -900,
        // which becomes 09:00 the day before.
        if (t < 0) {
            const int64_t days_back = (-t + 1439) / 1440;
            t += days_back * 1440;
            date = add_days(date, -days_back);
        }
        // The empty field and the 0 fill the slots between the alarm time and the display text.
        // The summary is escaped but has no fallback here, so it may be empty.
        line(out, "DALARM:" + date_time(date.year, date.month, date.day, static_cast<int>(t / 60), static_cast<int>(t % 60)) +
                      ";;0;" + escape_text(ev.summary));
    }
    line(out, "END:VEVENT");
}

}  // namespace

// Example: "a,b;<tab>c<LF>d" becomes "a\,b\; c\nd". CR and other bytes below 0x20 are dropped, so
// CR LF in the text becomes a single \n. Bytes from 0x7F upward pass through unchanged, which
// keeps UTF-8 intact.
std::string escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == ',' || c == ';' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out.append("\\n");
        } else if (c == '\t') {
            out.push_back(' ');
        } else if (u >= 0x20) {
            out.push_back(c);
        }
    }
    return out;
}

// Each later piece is written after a leading space. Example: 200 ASCII bytes are cut at 74, then
// at 73 more, and the remaining 53 end the loop, giving physical lines of 74, 74 and 54 octets
// before CR LF.
void write_folded_line(std::string& out, std::string_view text) {
    std::size_t pos = 0;
    std::size_t limit = kFirstPiece;
    bool first = true;
    while (true) {
        if (text.size() - pos <= limit) {
            if (!first) out.push_back(' ');
            out.append(text.substr(pos));
            out.append("\r\n");
            return;
        }
        // When the UTF-8-aware prefix comes back empty, the cut is forced at limit bytes so the
        // loop always advances.
        std::size_t cut = pos + base::utf8_prefix_length(text.substr(pos), limit);
        if (cut == pos) cut = pos + limit;
        if (!first) out.push_back(' ');
        out.append(text.substr(pos, cut - pos));
        out.append("\r\n");
        pos = cut;
        limit = kLaterPiece;
        first = false;
    }
}

// Zero and negative leads both give "PT0M". Examples: 1440 gives "-P1D", 120 gives "-PT2H" and 90
// gives "-PT90M".
std::string format_trigger(int m) {
    if (m <= 0) return "PT0M";
    if (m % 1440 == 0) return "-P" + std::to_string(m / 1440) + "D";
    // Whole hours only within a day: 1500 minutes stay "-PT1500M".
    if (m % 60 == 0 && m < 1440) return "-PT" + std::to_string(m / 60) + "H";
    return "-PT" + std::to_string(m) + "M";
}

std::string write_icalendar(const std::vector<Event>& events, const Config& config) {
    std::string out;
    out.reserve(64 + events.size() * 400);
    line(out, "BEGIN:VCALENDAR");
    line(out, "VERSION:2.0");
    line(out, "PRODID:-//Veyla//Desktop Organizer//EN");
    line(out, "CALSCALE:GREGORIAN");
    for (const Event& ev : events) write_ical_event(out, ev, config);
    line(out, "END:VCALENDAR");
    return out;
}

std::string write_vcalendar(const std::vector<Event>& events, const Config& config) {
    std::string out;
    out.reserve(64 + events.size() * 300);
    line(out, "BEGIN:VCALENDAR");
    line(out, "VERSION:1.0");
    line(out, "PRODID:-//Veyla//Desktop Organizer//EN");
    for (const Event& ev : events) write_vcal_event(out, ev, config);
    line(out, "END:VCALENDAR");
    return out;
}

// The whole text is built in memory first. The return value and the error message are those of
// write_file_atomic.
bool save_icalendar(const std::string& path, const std::vector<Event>& events, const Config& config,
                    std::string* error) {
    return write_file_atomic(path, write_icalendar(events, config), error);
}

bool save_vcalendar(const std::string& path, const std::vector<Event>& events, const Config& config,
                    std::string* error) {
    return write_file_atomic(path, write_vcalendar(events, config), error);
}

}  // namespace veyla
