// Calendar dates, local clock readings, fixed date/time formats, parsing of
// typed dates and times, and the translated labels of months, weekdays and
// reminder offsets. Every day count of the organizer goes through
// days_from_civil/civil_from_days so all of it agrees on one calendar.
#ifndef VEYLA_LIB_DATE_H
#define VEYLA_LIB_DATE_H

#include <cstdint>
#include <string>
#include <string_view>

namespace veyla {

// No validity is enforced; is_valid_date is the check.
struct Date {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
};

// ---- calendar arithmetic (proleptic Gregorian, day 0 = 1970-01-01)
bool is_leap_year(int year);
// A month outside 1..12 gives 30.
int days_in_month(int year, int month);
bool is_valid_date(int year, int month, int day);
// No validation: day 32 of a month counts on into the next one.
int64_t days_from_civil(int year, int month, int day);
Date civil_from_days(int64_t n);
// 0 = Sunday .. 6 = Saturday
int weekday_sunday0(int year, int month, int day);
// 0 = Monday .. 6 = Sunday
int weekday_monday0(int year, int month, int day);
// Monday-based week number; week 0 = Monday 1969-12-29 .. Sunday 1970-01-04.
int64_t week_index(int64_t day_number);
Date add_days(Date date, int64_t n);
// -1, 0 or 1 by year, then month, then day.
int compare_dates(int year1, int month1, int day1, int year2, int month2, int day2);

// ---- clock readings (local time zone of the process)
// 2026-01-01 when the conversion fails.
Date today();
// Both 0 when the conversion fails.
void now_hour_minute(int& hour, int& minute);
// mktime with tm_isdst = -1; -1 when mktime fails.
int64_t local_mktime(int year, int month, int day, int hour, int minute, int second);
// Now in UTC as "%Y-%m-%dT%H:%M:%SZ".
std::string utc_timestamp();

// ---- fixed formats (values clamped first)
std::string format_date_iso(int year, int month, int day);    // "%04d-%02d-%02d"
std::string format_date_basic(int year, int month, int day);  // "%04d%02d%02d"
std::string format_hhmm(int hour, int minute);                // "%02d:%02d"

// ---- parsers: the text is trimmed; outputs are written only on success
bool parse_date(std::string_view text, int& year, int& month, int& day);
bool parse_time(std::string_view text, int& hour, int& minute);

// ---- translated labels
std::string reminder_label(int minutes_before);
// The returned texts belong to the translation layer and stay valid.
const char* month_name(int month);
const char* month_short_name(int month);
const char* weekday_short_name(int weekday_sunday0);
const char* weekday_short_name_monday0(int weekday_monday0);

}  // namespace veyla

#endif
