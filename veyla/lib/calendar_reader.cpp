/*
 * Turns iCalendar and vCalendar 1.0 text into Events. parse_calendar strips a BOM and unfolds
 * continuation and quoted-printable soft-break lines. It then splits each logical line into name,
 * parameters and value, and tracks whether it is inside a VEVENT and a VALARM. Properties inside
 * an event go to read_event_property or read_alarm_property, which fill an EventUnderConstruction;
 * DURATION, the first AALARM/DALARM and the X-VEYLA-REMINDER keyword are only stored there. At
 * END:VEVENT, finish_event resolves them against the start and end and appends the event.
 */
#include "veyla/lib/calendar_reader.h"

#include <ctime>

#include "base/text.h"

#include "veyla/lib/date.h"
#include "veyla/lib/process.h"
#include "veyla/lib/text.h"

namespace veyla {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_blank(char c) {
    // Space, or any character from tab through carriage return (tab, newline, vertical tab, form
    // feed, CR).
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int clamp_int(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

bool ends_with_char(std::string_view s, char c) {
    return !s.empty() && s.back() == c;
}

// Matched case-insensitively anywhere in the text, so both ENCODING=QUOTED-PRINTABLE and a bare
// QUOTED-PRINTABLE parameter count.
bool contains_quoted_printable(std::string_view text) {
    return to_upper(text).find("QUOTED-PRINTABLE") != std::string::npos;
}

// A physical line that starts a quoted-printable value continued by a soft break.
bool starts_soft_break(std::string_view line) {
    // Only the name and parameters before the first colon are checked, so a value that merely
    // mentions the encoding doesn't start a soft break; the line must also end in '='.
    const std::size_t colon = line.find(':');
    const std::string_view head = colon == std::string_view::npos ? line : line.substr(0, colon);
    return ends_with_char(line, '=') && contains_quoted_printable(head);
}

// Everything the reader keeps while one VEVENT is open.
struct EventUnderConstruction {
    Event event;
    // Kept as text and applied in finish_event only when there was no DTEND, whichever of the two
    // came first.
    std::string pending_duration;
    bool has_pending_duration = false;
    // Only the first AALARM or DALARM of the event is kept.
    std::string pending_vcal_alarm;
    bool has_pending_vcal_alarm = false;
    // Applied last in finish_event, so it overrides any TRIGGER or vCalendar alarm.
    std::string reminder_keyword;
    bool has_start = false;
    bool has_end = false;
    // Set by BEGIN:VALARM; once set, a vCalendar alarm is ignored.
    bool saw_alarm = false;
};

void read_rrule(Event& ev, std::string_view raw) {
    const std::string rule = to_upper(trim_spaces(raw));
    // FREQ= anywhere marks an iCalendar rule; anything else is read as vCalendar 1.0. The whole
    // rule is upper-cased first, so values such as BYDAY come out upper-case.
    if (rule.find("FREQ=") != std::string::npos) {
        for (const std::string& part : split_fields(rule, ';')) {
            const std::size_t eq = part.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = trim_spaces(std::string_view(part).substr(0, eq));
            const std::string value = trim_spaces(std::string_view(part).substr(eq + 1));
            if (key == "FREQ") {
                ev.freq = value;
            } else if (key == "INTERVAL") {
                const int n = leading_int(value);
                // An INTERVAL not above zero becomes 1, and a COUNT not above zero becomes 0.
                ev.interval = n > 0 ? n : 1;
            } else if (key == "BYDAY") {
                ev.byday = value;
            } else if (key == "COUNT") {
                const int n = leading_int(value);
                ev.count = n > 0 ? n : 0;
            } else if (key == "UNTIL") {
                // The date only: a time and a trailing Z are dropped unconverted.
                if (value.size() >= 8) ev.until = value.substr(0, 8);
            }
        }
        return;
    }
    if (rule.empty()) return;

    // vCalendar 1.0: "W2 MO WE #10", "D1 20261231T000000", "MD1 15 #0" ...
    std::vector<std::string_view> tokens;
    // Splits the rule on blanks into tokens viewing `rule`, which outlives them.
    const std::string_view r(rule);
    for (std::size_t i = 0; i < r.size();) {
        while (i < r.size() && is_blank(r[i])) ++i;
        const std::size_t b = i;
        while (i < r.size() && !is_blank(r[i])) ++i;
        if (i > b) tokens.push_back(r.substr(b, i - b));
    }
    if (tokens.empty()) return;
    const std::string_view first = tokens[0];
    // Only the first letter picks the frequency, so "MD1" and "MP1" both become MONTHLY; an
    // unknown letter leaves freq as it was.
    switch (first[0]) {
    case 'D': ev.freq = "DAILY"; break;
    case 'W': ev.freq = "WEEKLY"; break;
    case 'M': ev.freq = "MONTHLY"; break;
    case 'Y': ev.freq = "YEARLY"; break;
    default: break;
    }
    // The interval is the first digit run in the first token: "W2" gives 2, "MD1" skips the D and
    // gives 1, and a token with no digits gives 1.
    std::size_t digit = 1;
    while (digit < first.size() && !is_digit(first[digit])) ++digit;
    const int interval = digit < first.size() ? leading_int(first.substr(digit)) : 0;
    ev.interval = interval > 0 ? interval : 1;
    // E.g. "W2 MO WE #10" gives WEEKLY, interval 2, byday "MO,WE" and count 10. A token over 7
    // characters that starts with a digit gives its first 8 as the until date.
    for (std::size_t t = 1; t < tokens.size(); ++t) {
        const std::string_view tok = tokens[t];
        if (tok[0] == '#') {
            const int n = leading_int(tok.substr(1));
            ev.count = n > 0 ? n : 0;
        } else if (tok.size() == 2 && weekday_code(tok) >= 0) {
            if (!ev.byday.empty()) ev.byday.push_back(',');
            ev.byday.append(tok);
        } else if (tok.size() > 7 && is_digit(tok[0])) {
            ev.until = std::string(tok.substr(0, 8));
        }
    }
}

void read_alarm_property(EventUnderConstruction& cur, const std::string& name, const std::string& value) {
    if (name == "TRIGGER") {
        int minutes = 0;
        // The trigger becomes minutes before the event: -PT15M gives reminder 15, while a zero or
        // positive offset gives 0. A value parse_duration_minutes rejects, such as an absolute
        // date-time, is ignored.
        if (parse_duration_minutes(value, minutes)) cur.event.reminder = minutes >= 0 ? 0 : -minutes;
    } else if (name == "ATTACH") {
        if (!cur.event.sound.empty()) return;
        std::string v = trim_spaces(value);
        if (v.size() >= 7 && iequals(std::string_view(v).substr(0, 7), "file://")) v.erase(0, 7);
        if (!v.empty() && v.find("://") == std::string::npos) cur.event.sound = v;
    }
}

void read_event_property(EventUnderConstruction& cur, const std::string& name, const std::string& params,
                         const std::string& value) {
    Event& ev = cur.event;
    if (name == "UID") {
        ev.uid = single_line(value);
    } else if (name == "SUMMARY") {
        ev.summary = trim_spaces(unescape_text(value));
    } else if (name == "LOCATION") {
        ev.location = trim_spaces(unescape_text(value));
    } else if (name == "DESCRIPTION") {
        ev.description = trim_spaces(unescape_text(value));
    } else if (name == "CATEGORIES") {
        // Only the first category is kept.
        std::string v = trim_spaces(unescape_text(value));
        const std::size_t comma = v.find(',');
        if (comma != std::string::npos) v.resize(comma);
        ev.categories = single_line(v);
    } else if (name == "X-VEYLA-SOUND" || name == "X-QUILLMARSH-RINGTONE") {
        ev.sound = trim_spaces(unescape_text(value));
    } else if (name == "X-VEYLA-REMINDER") {
        cur.reminder_keyword = to_upper(trim_spaces(value));
    } else if (name == "DTSTART") {
        bool is_date = false;
        if (parse_ics_datetime(value, params, ev.start_year, ev.start_month, ev.start_day, ev.start_hour,
                               ev.start_minute, is_date)) {
            cur.has_start = true;
            // all_day follows DTSTART's form alone; whether DTEND was a date is not consulted.
            ev.all_day = is_date;
        }
    } else if (name == "DTEND") {
        bool is_date = false;
        if (parse_ics_datetime(value, params, ev.end_year, ev.end_month, ev.end_day, ev.end_hour,
                               ev.end_minute, is_date))
            cur.has_end = true;
    } else if (name == "DURATION") {
        cur.pending_duration = trim_spaces(value);
        cur.has_pending_duration = true;
    } else if (name == "AALARM" || name == "DALARM") {
        if (!cur.has_pending_vcal_alarm) {
            cur.pending_vcal_alarm = trim_spaces(value);
            cur.has_pending_vcal_alarm = true;
        }
    } else if (name == "RRULE") {
        read_rrule(ev, value);
    }
}

void set_end_date(Event& ev, Date d) {
    ev.end_year = d.year;
    ev.end_month = d.month;
    ev.end_day = d.day;
}

Date start_date(const Event& ev) {
    return Date{ev.start_year, ev.start_month, ev.start_day};
}

// Fills in what the file left open and appends the event; one without a
// start is dropped.
void finish_event(EventUnderConstruction& cur, std::vector<Event>& out) {
    if (!cur.has_start) return;
    Event& ev = cur.event;
    // make_unique_id supplies a UID when the file had none.
    if (ev.uid.empty()) ev.uid = make_unique_id("ev");

    if (cur.has_end) {
        // iCalendar's all-day end is exclusive; the event keeps its last day.
        if (ev.all_day && compare_dates(ev.end_year, ev.end_month, ev.end_day, ev.start_year, ev.start_month,
                                        ev.start_day) > 0)
            set_end_date(ev, add_days(Date{ev.end_year, ev.end_month, ev.end_day}, -1));
    } else {
        // Without DTEND the end starts equal to the start; a positive DURATION, or else one hour
        // for timed events, then moves it.
        set_end_date(ev, start_date(ev));
        ev.end_hour = ev.start_hour;
        ev.end_minute = ev.start_minute;
        int minutes = 0;
        if (cur.has_pending_duration && parse_duration_minutes(cur.pending_duration, minutes) && minutes > 0) {
            const int64_t t = static_cast<int64_t>(ev.start_hour) * 60 + ev.start_minute + minutes;
            // For all-day events, a duration past midnight counts the day before as the last one:
            // P1D from 00:00 gives t = 1440 and days 1, reduced to 0, so a one-day event ends on
            // its start day; P2D ends on the next day.
            int64_t days = t / 1440;
            if (ev.all_day && t > 1439) --days;
            set_end_date(ev, add_days(start_date(ev), days));
            ev.end_hour = static_cast<int32_t>((t % 1440) / 60);
            ev.end_minute = static_cast<int32_t>(t % 60);
        } else if (!ev.all_day) {
            // Timed events without a usable positive duration last one hour: 23:30 ends at 00:30
            // the next day, since 1410 + 60 = 1470 is over 1439 and leaves 30.
            int64_t t = static_cast<int64_t>(ev.start_hour) * 60 + ev.start_minute + 60;
            if (t > 1439) {
                set_end_date(ev, add_days(start_date(ev), 1));
                t -= 1440;
            }
            ev.end_hour = static_cast<int32_t>(t / 60);
            ev.end_minute = static_cast<int32_t>(t % 60);
        }
    }

    // A vCalendar alarm time becomes the reminder only when no VALARM was seen and the reminder is
    // still -2.
    if (!cur.saw_alarm && ev.reminder == -2 && cur.has_pending_vcal_alarm) {
        const std::string_view alarm(cur.pending_vcal_alarm);
        int y = 0, m = 0, d = 0, h = 0, mi = 0;
        bool is_date = false;
        // Only the part before the first ';' is read as the alarm time.
        if (parse_ics_datetime(alarm.substr(0, alarm.find(';')), "", y, m, d, h, mi, is_date)) {
            // All-day events are measured from a fixed 09:00 here.
            const int64_t a = days_from_civil(ev.start_year, ev.start_month, ev.start_day) * 1440 +
                              (ev.all_day ? 540 : static_cast<int64_t>(ev.start_hour) * 60 + ev.start_minute);
            const int64_t b = days_from_civil(y, m, d) * 1440 + static_cast<int64_t>(h) * 60 + mi;
            if (a - b >= 0 && a - b <= 10080) ev.reminder = static_cast<int32_t>(a - b);
        }
    }

    // Applied last, so NONE (-1) or DEFAULT (-2) overrides any TRIGGER or vCalendar alarm; any
    // other keyword changes nothing.
    if (cur.reminder_keyword == "NONE") ev.reminder = -1;
    else if (cur.reminder_keyword == "DEFAULT") ev.reminder = -2;

    if (ev.summary.empty()) ev.summary = "Untitled Event";
    out.push_back(std::move(ev));
}

}  // namespace

// Splits on LF and drops one trailing CR per line. A line starting with a space or tab continues
// the previous logical line without that first character, while a quoted-printable line ending in
// '=' takes in the following lines whole until one doesn't end in '='.
std::vector<std::string> unfold_lines(std::string_view text) {
    std::vector<std::string> logical;
    bool soft_break = false;
    std::size_t pos = 0;
    // Using <= lets the text after the last newline, even if empty, become a line: "A\n" yields
    // "A" and "".
    while (pos <= text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        if (ends_with_char(line, '\r')) line.remove_suffix(1);

        // During a soft break the '=' is dropped and the next physical line is appended unchanged,
        // even when it is empty or starts with a space.
        if (soft_break) {
            std::string& last = logical.back();
            if (ends_with_char(last, '=')) last.pop_back();
            last.append(line);
            soft_break = ends_with_char(line, '=');
        } else if (logical.empty()) {
            logical.emplace_back(line);
            soft_break = starts_soft_break(line);
        } else if (line.empty()) {
            logical.emplace_back();
        } else if (line[0] == ' ' || line[0] == '\t') {
            logical.back().append(line.substr(1));
        } else {
            logical.emplace_back(line);
            soft_break = starts_soft_break(line);
        }
    }
    return logical;
}

// A backslash takes the next character literally, except n or N, which become a newline: "a\,b"
// gives "a,b". A lone backslash at the very end is kept.
std::string unescape_text(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '\\' || i + 1 == value.size()) {
            out.push_back(c);
            continue;
        }
        const char next = value[++i];
        out.push_back(next == 'n' || next == 'N' ? '\n' : next);
    }
    return out;
}

// =XX with two hex digits becomes that byte; an '=' at the very end is dropped as a soft break; an
// '=' followed by anything else is kept as is.
std::string decode_quoted_printable(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '=') {
            out.push_back(c);
            continue;
        }
        if (i + 1 == value.size()) break;
        if (i + 2 < value.size() && base::hex_digit_value(value[i + 1]) >= 0 && base::hex_digit_value(value[i + 2]) >= 0) {
            out.push_back(static_cast<char>(base::hex_digit_value(value[i + 1]) * 16 + base::hex_digit_value(value[i + 2])));
            i += 2;
        } else {
            out.push_back('=');
        }
    }
    return out;
}

bool parse_ics_datetime(std::string_view value, std::string_view /*params*/, int& year, int& month, int& day,
                        int& hour, int& minute, bool& is_date) {
    const std::string v = trim_spaces(value);
    // The first eight characters must be digits, read as YYYYMMDD.
    if (v.size() < 8) return false;
    for (std::size_t i = 0; i < 8; ++i)
        if (!is_digit(v[i])) return false;
    const std::string_view s(v);
    // Parsed into locals and stored only when the whole value is good, so a
    // broken value never leaves half of a date behind.
    const int y = leading_int(s.substr(0, 4));
    // Month and day are clamped rather than rejected: 20260231 becomes 28 February 2026, since the
    // day is clamped against the already-clamped month.
    const int mo = clamp_int(leading_int(s.substr(4, 2)), 1, 12);
    const int d = clamp_int(leading_int(s.substr(6, 2)), 1, days_in_month(y, mo));
    // Eight characters alone, or a ninth that isn't T, make a date at midnight; anything after a
    // non-T ninth character is ignored.
    if (s.size() == 8 || (s[8] != 'T' && s[8] != 't')) {
        year = y;
        month = mo;
        day = d;
        hour = 0;
        minute = 0;
        is_date = true;
        return true;
    }
    // A time needs at least YYYYMMDDTHHMM; seconds are optional and matter only for the UTC
    // conversion.
    if (s.size() < 13) return false;
    int h = clamp_int(leading_int(s.substr(9, 2)), 0, 23);
    int mi = clamp_int(leading_int(s.substr(11, 2)), 0, 59);
    const int sec = (s.size() >= 15 && is_digit(s[13]) && is_digit(s[14])) ? clamp_int(leading_int(s.substr(13, 2)), 0, 59) : 0;
    int ly = y, lmo = mo, ld = d;
    // A trailing Z converts from UTC to local time; if timegm or localtime_r fails, the UTC fields
    // are kept as they are. Without Z the time is used as written.
    if (s.back() == 'Z' || s.back() == 'z') {
        struct tm utc {};
        utc.tm_year = y - 1900;
        utc.tm_mon = mo - 1;
        utc.tm_mday = d;
        utc.tm_hour = h;
        utc.tm_min = mi;
        utc.tm_sec = sec;
        const time_t t = timegm(&utc);
        struct tm local {};
        if (t != static_cast<time_t>(-1) && localtime_r(&t, &local)) {
            ly = local.tm_year + 1900;
            lmo = local.tm_mon + 1;
            ld = local.tm_mday;
            h = local.tm_hour;
            mi = local.tm_min;
        }
    }
    year = ly;
    month = lmo;
    day = ld;
    hour = h;
    minute = mi;
    is_date = false;
    return true;
}

// Accepts an optional sign, then P, then at least one number-and-unit element: -PT1H30M gives -90
// and P1W2D gives 10080 + 2880 = 12960.
bool parse_duration_minutes(std::string_view text, int& minutes) {
    const std::string t = to_upper(trim_spaces(text));
    if (t.empty()) return false;
    std::size_t i = 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        ++i;
    }
    // P must be followed by something, so "P" alone fails.
    if (i >= t.size() || t[i] != 'P' || i + 1 >= t.size()) return false;
    ++i;
    // Each number is capped at 2^40 and the running total at 525600 minutes after every element,
    // so no input overflows int64_t or the final int.
    constexpr int64_t kCap = 525600;
    constexpr int64_t kNumberCap = int64_t{1} << 40;  // far beyond the cap, safe to multiply
    bool time_part = false;
    bool any_element = false;
    int64_t sum = 0;
    while (i < t.size()) {
        if (t[i] == 'T') {
            time_part = true;
            ++i;
            continue;
        }
        if (!is_digit(t[i])) return false;
        int64_t n = 0;
        while (i < t.size() && is_digit(t[i])) {
            n = n * 10 + (t[i] - '0');
            if (n > kNumberCap) n = kNumberCap;
            ++i;
        }
        if (i >= t.size()) return false;
        const char unit = t[i++];
        if (unit < 'A' || unit > 'Z') return false;
        any_element = true;
        switch (unit) {
        case 'W': sum += n * 10080; break;
        case 'D': sum += n * 1440; break;
        // H, M and S count only after T, so P5M adds nothing. Seconds round to the nearest minute:
        // PT90S gives (90 + 30) / 60 = 2.
        case 'H': if (time_part) sum += n * 60; break;
        case 'M': if (time_part) sum += n; break;
        case 'S': if (time_part) sum += (n + 30) / 60; break;
        // Any other letter, such as Y, is accepted but adds nothing.
        default: break;
        }
        if (sum > kCap) sum = kCap;
    }
    // "PT" alone has no element and fails.
    if (!any_element) return false;
    minutes = static_cast<int>(negative ? -sum : sum);
    return true;
}

std::vector<Event> parse_calendar(std::string_view text) {
    std::vector<Event> events;
    EventUnderConstruction cur;
    bool inside_event = false;
    bool inside_alarm = false;
    // A leading BOM is removed before unfolding, so it can't stick to the first property name.
    for (const std::string& logical : unfold_lines(base::without_bom(text))) {
        const std::string line = trim_spaces(logical);
        const std::size_t colon = line.find(':');
        // Lines are trimmed first, so indentation doesn't matter; a line without a colon is
        // skipped.
        if (line.empty() || colon == std::string::npos) continue;
        const std::string_view head = std::string_view(line).substr(0, colon);
        std::string value = line.substr(colon + 1);
        // Parameters are everything after the first ';' in the name part, kept raw.
        const std::size_t semi = head.find(';');
        const std::string name = to_upper(trim_spaces(head.substr(0, semi)));
        const std::string params = semi == std::string_view::npos ? std::string() : std::string(head.substr(semi + 1));

        if (name == "BEGIN") {
            const std::string what = to_upper(trim_spaces(value));
            if (what == "VEVENT") {
                // A new BEGIN:VEVENT resets the builder, so an event never closed by END:VEVENT is
                // dropped.
                cur = EventUnderConstruction();
                inside_event = true;
                inside_alarm = false;
            } else if (what == "VALARM" && inside_event) {
                inside_alarm = true;
                cur.saw_alarm = true;
            }
            continue;
        }
        if (name == "END") {
            const std::string what = to_upper(trim_spaces(value));
            // END:VALARM ends alarm mode whether or not an event is open.
            if (what == "VALARM") {
                inside_alarm = false;
            } else if (what == "VEVENT" && inside_event) {
                finish_event(cur, events);
                inside_event = false;
                inside_alarm = false;
            }
            continue;
        }
        // Properties outside an event, including calendar-level ones, are ignored.
        if (!inside_event) continue;
        // Quoted-printable values are decoded before either handler sees them.
        if (contains_quoted_printable(params)) value = decode_quoted_printable(value);
        if (inside_alarm) read_alarm_property(cur, name, value);
        else read_event_property(cur, name, params, value);
    }
    return events;
}

}  // namespace veyla
