/*
 * Decides whether an event occurs on a date, and derives its alarm lead and the local time of one
 * occurrence. occurs_on and occurs_on_walking share occurs_on_with and differ only in the function
 * that counts matching weekly days under a count limit. That test checks the start date, then the
 * until date, then branches on the frequency, with dates turned into day numbers so that daily and
 * weekly steps are plain arithmetic.
 */
#include "veyla/lib/event.h"

#include "base/text.h"
#include "veyla/lib/config.h"
#include "veyla/lib/date.h"
#include "veyla/lib/text.h"
#include "veyla/lib/weekly_count.h"

namespace veyla {

namespace {

char upper_ascii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

enum class Freq { None, Daily, Weekly, Monthly, Yearly, Unknown };

// Matching ignores case; an empty string means a one-off event, and any other unrecognised text
// makes the event match no date.
Freq freq_of(const std::string& freq) {
    if (freq.empty()) return Freq::None;
    if (iequals(freq, "DAILY")) return Freq::Daily;
    if (iequals(freq, "WEEKLY")) return Freq::Weekly;
    if (iequals(freq, "MONTHLY")) return Freq::Monthly;
    if (iequals(freq, "YEARLY")) return Freq::Yearly;
    return Freq::Unknown;
}

// Matching days of the weekly rule from the start through `last`.
using WeeklyCounter = int64_t (*)(const Event&, unsigned mask, int64_t last);

int64_t weekly_count_direct(const Event& event, unsigned mask, int64_t last) {
    return weekly_matches_through(event, mask, last);
}

// The walk stops once the running count passes the event's count.
int64_t weekly_count_walk(const Event& event, unsigned /*mask*/, int64_t last) {
    return weekly_matches_walking(event, last, event.count);
}

bool occurs_on_with(const Event& ev, int y, int m, int d, WeeklyCounter weekly_count) {
    if (compare_dates(y, m, d, ev.start_year, ev.start_month, ev.start_day) < 0) return false;
    // Only the first eight characters are read as YYYYMMDD, so a trailing time part is ignored and
    // the until date itself still matches.
    if (ev.until.size() >= 8) {
        const std::string_view u(ev.until);
        const int uy = leading_int(u.substr(0, 4));
        const int um = leading_int(u.substr(4, 2));
        const int ud = leading_int(u.substr(6, 2));
        if (compare_dates(y, m, d, uy, um, ud) > 0) return false;
    }
    const Freq freq = freq_of(ev.freq);
    // A one-off event matches every date from its start through its end date inclusive, so a
    // multi-day event shows on each of its days.
    if (freq == Freq::None) return compare_dates(y, m, d, ev.end_year, ev.end_month, ev.end_day) <= 0;
    const int64_t f = ev.interval > 0 ? ev.interval : 1;
    const int64_t s = days_from_civil(ev.start_year, ev.start_month, ev.start_day);
    const int64_t e = days_from_civil(y, m, d);
    switch (freq) {
    case Freq::Daily: {
        // k counts days since the start; with interval 2 and count 3 the event matches days 0, 2
        // and 4, and day 6 is refused because 6 / 2 = 3 is not below the count.
        const int64_t k = e - s;
        return k % f == 0 && (ev.count <= 0 || k / f < ev.count);
    }
    case Freq::Weekly: {
        const int64_t weeks = week_index(e) - week_index(s);
        if (weeks < 0 || weeks % f != 0) return false;
        const unsigned mask = weekly_day_mask(ev);
        // The double modulo keeps days before 1970 in 0..6, with 0 as Sunday, the same bit order
        // the mask uses.
        const int64_t weekday = ((e + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday
        if (!(mask & (1u << weekday))) return false;
        if (ev.count <= 0) return true;
        // The counter gives the running number of matching days from the start through this date,
        // so the date is inside the limit when that number lies between 1 and count.
        const int64_t n = weekly_count(ev, mask, e);
        return n >= 1 && n <= ev.count;
    }
    case Freq::Monthly: {
        // Months since the start month; only the start day matches, so an event starting on the
        // 31st skips shorter months.
        const int64_t k = (static_cast<int64_t>(y) - ev.start_year) * 12 + (m - ev.start_month);
        if (k < 0 || k % f != 0) return false;
        return d == ev.start_day && (ev.count <= 0 || k / f < ev.count);
    }
    case Freq::Yearly: {
        const int64_t k = static_cast<int64_t>(y) - ev.start_year;
        if (k < 0 || k % f != 0) return false;
        return m == ev.start_month && d == ev.start_day && (ev.count <= 0 || k / f < ev.count);
    }
    default:
        return false;
    }
}

}  // namespace

int weekday_code(std::string_view token) {
    // Only the last two letters name the day ("1MO", "-1FR").
    const std::string_view t = base::trim(token);
    if (t.size() < 2) return -1;
    const char a = upper_ascii(t[t.size() - 2]);
    const char c = upper_ascii(t[t.size() - 1]);
    static constexpr const char kCodes[7][3] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    for (int w = 0; w < 7; ++w)
        if (a == kCodes[w][0] && c == kCodes[w][1]) return w;
    return -1;
}

bool weekly_day_matches(const Event& event, int weekday) {
    return weekday >= 0 && weekday < 7 && ((weekly_day_mask(event) >> weekday) & 1u);
}

bool occurs_on(const Event& event, int year, int month, int day) {
    return occurs_on_with(event, year, month, day, weekly_count_direct);
}

bool occurs_on_walking(const Event& event, int year, int month, int day) {
    return occurs_on_with(event, year, month, day, weekly_count_walk);
}

// -1 means no alarm and -2 takes the configured default; any other negative result, a negative
// default included, becomes 0, an alarm at the start time.
int effective_reminder_minutes(const Event& event, const Config& config) {
    if (event.reminder == -1) return -1;
    const int minutes = event.reminder == -2 ? config.default_reminder_min : event.reminder;
    return minutes < 0 ? 0 : minutes;
}

// All-day events ring at the configured hour and minute on that date, not at their stored start
// time.
int64_t occurrence_time(const Event& event, int year, int month, int day, const Config& config) {
    if (event.all_day)
        return local_mktime(year, month, day, config.all_day_reminder_hour, config.all_day_reminder_min, 0);
    return local_mktime(year, month, day, event.start_hour, event.start_minute, 0);
}

}  // namespace veyla
