/*
 * Provides calendar arithmetic on proleptic Gregorian day numbers (day 0 = 1970-01-01), local and
 * UTC clock readings, fixed-width formatting, and parsing of typed dates and times.
 * days_from_civil and civil_from_days map valid dates to day numbers and back, and weekday,
 * week_index and add_days are built on that pair. The formatters clamp their inputs, and the
 * parsers write their outputs only after every range check passes.
 */
#include "veyla/lib/date.h"

#include <cstdio>
#include <ctime>

#include "veyla/lib/text.h"

namespace veyla {

namespace {

constexpr int kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int clamp_int(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool all_digits(std::string_view s) {
    for (char c : s)
        if (!is_digit(c)) return false;
    return !s.empty();
}

// Assumes every character is a digit; callers check all_digits first.
int digits_value(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

// Rounds toward minus infinity for positive b, where C++ division truncates. Example:
// floor_div(-1, 400) is -1, while -1 / 400 is 0.
int64_t floor_div(int64_t a, int64_t b) {
    return a >= 0 ? a / b : (a - (b - 1)) / b;
}

// The year limit of 1..9999 matches the four-digit date formats.
bool valid_ranges(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= days_in_month(year, month);
}

}  // namespace

bool is_leap_year(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int days_in_month(int year, int month) {
    if (month < 1 || month > 12) return 30;
    if (month == 2 && is_leap_year(year)) return 29;
    return kDaysPerMonth[month - 1];
}

bool is_valid_date(int year, int month, int day) {
    return valid_ranges(year, month, day);
}

// Years are counted from March, so a leap day is the last day of its year, and an era is a
// 400-year cycle of 146097 days. Trace for 1970-01-01: y = 1969, era = 4, yoe = 369, doy = 306 and
// doe = 135080, so 4 × 146097 + 135080 - 719468 = 0.
int64_t days_from_civil(int year, int month, int day) {
    const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
    const int64_t era = floor_div(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t m = month;
    const int64_t doy = (153 * (month >= 3 ? m - 3 : m + 9) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Reverses days_from_civil. mp counts months from March, so mp values 10 and 11 are January and
// February of the following year, which is why year gets +1 when month <= 2.
Date civil_from_days(int64_t n) {
    const int64_t z = n + 719468;
    const int64_t era = floor_div(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return Date{static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(day)};
}

int weekday_sunday0(int year, int month, int day) {
    // Day 0 (1970-01-01) gives 4, which is Thursday in Sunday-0 numbering. A negative remainder is
    // moved into 0..6.
    const int64_t w = (days_from_civil(year, month, day) + 4) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

int weekday_monday0(int year, int month, int day) {
    return (weekday_sunday0(year, month, day) + 6) % 7;
}

// The +3 offset makes weeks start on Monday. Example: day -3 (Monday 1969-12-29) gives
// floor_div(0, 7) = 0, and day 4 (Monday 1970-01-05) gives 1.
int64_t week_index(int64_t day_number) {
    return floor_div(day_number + 3, 7);
}

Date add_days(Date date, int64_t n) {
    return civil_from_days(days_from_civil(date.year, date.month, date.day) + n);
}

int compare_dates(int year1, int month1, int day1, int year2, int month2, int day2) {
    if (year1 != year2) return year1 < year2 ? -1 : 1;
    if (month1 != month2) return month1 < month2 ? -1 : 1;
    if (day1 != day2) return day1 < day2 ? -1 : 1;
    return 0;
}

Date today() {
    const time_t now = time(nullptr);
    struct tm tm {};
    if (!localtime_r(&now, &tm)) return Date{2026, 1, 1};
    return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

void now_hour_minute(int& hour, int& minute) {
    const time_t now = time(nullptr);
    struct tm tm {};
    if (!localtime_r(&now, &tm)) {
        hour = 0;
        minute = 0;
        return;
    }
    hour = tm.tm_hour;
    minute = tm.tm_min;
}

int64_t local_mktime(int year, int month, int day, int hour, int minute, int second) {
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // tm_isdst = -1 lets mktime decide daylight saving. Out-of-range fields are normalised by
    // mktime, so minute 90 rolls into the next hour.
    tm.tm_isdst = -1;
    const time_t t = mktime(&tm);
    // -1 is also a valid instant (23:59:59 UTC on 1969-12-31); mktime's
    // contract cannot tell them apart and callers treat it as no time.
    return t == static_cast<time_t>(-1) ? -1 : static_cast<int64_t>(t);
}

std::string utc_timestamp() {
    const time_t now = time(nullptr);
    struct tm tm {};
    char buf[64] = "";
    // When gmtime_r fails, the function returns an empty string.
    if (gmtime_r(&now, &tm)) strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string format_date_iso(int year, int month, int day) {
    char buf[32];
    // The day is clamped to 1..31 whatever the month, so 2023-02-30 is printed as given.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", clamp_int(year, 1, 9999), clamp_int(month, 1, 12),
                  clamp_int(day, 1, 31));
    return buf;
}

std::string format_date_basic(int year, int month, int day) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", clamp_int(year, 1, 9999), clamp_int(month, 1, 12),
                  clamp_int(day, 1, 31));
    return buf;
}

std::string format_hhmm(int hour, int minute) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", clamp_int(hour, 0, 23), clamp_int(minute, 0, 59));
    return buf;
}

// Accepts "2024-03-05", either separator in either place, or eight digits such as "20240305".
// Anything after the date is ignored, so "20240305T1000" parses. One-digit parts such as
// "2024-3-05" are rejected.
bool parse_date(std::string_view text, int& year, int& month, int& day) {
    const std::string t = trim_spaces(text);
    if (t.size() < 8) return false;
    const std::string_view v(t);
    int y, m, d;
    const auto is_sep = [](char c) { return c == '-' || c == '/'; };
    if (v.size() >= 10 && is_sep(v[4]) && is_sep(v[7])) {
        if (!all_digits(v.substr(0, 4)) || !all_digits(v.substr(5, 2)) || !all_digits(v.substr(8, 2)))
            return false;
        y = digits_value(v.substr(0, 4));
        m = digits_value(v.substr(5, 2));
        d = digits_value(v.substr(8, 2));
    } else {
        if (!all_digits(v.substr(0, 8))) return false;
        y = digits_value(v.substr(0, 4));
        m = digits_value(v.substr(4, 2));
        d = digits_value(v.substr(6, 2));
    }
    if (!valid_ranges(y, m, d)) return false;
    year = y;
    month = m;
    day = d;
    return true;
}

bool parse_time(std::string_view text, int& hour, int& minute) {
    const std::string t = trim_spaces(text);
    if (t.empty()) return false;
    const std::string_view v(t);
    long h;
    int m;
    const std::size_t colon = v.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view hp = v.substr(0, colon);
        const std::string_view mp = v.substr(colon + 1);
        // An empty hour (":30") or fewer than two minute digits is rejected. Text after the two
        // minute digits is ignored, so "9:30pm" reads as 09:30.
        if (!all_digits(hp) || mp.size() < 2 || !all_digits(mp.substr(0, 2))) return false;
        // Leading zeros are fine; anything longer than a few digits is out of range.
        std::size_t first = hp.find_first_not_of('0');
        if (first == std::string_view::npos) first = hp.size();
        if (hp.size() - first > 2) return false;
        h = digits_value(hp.substr(first));
        m = digits_value(mp.substr(0, 2));
    } else {
        // Without a colon, exactly four digits are required: "0930" passes and "930" does not.
        if (v.size() != 4 || !all_digits(v)) return false;
        h = digits_value(v.substr(0, 2));
        m = digits_value(v.substr(2, 2));
    }
    if (h < 0 || h > 23 || m < 0 || m > 59) return false;
    hour = static_cast<int>(h);
    minute = m;
    return true;
}

}  // namespace veyla
