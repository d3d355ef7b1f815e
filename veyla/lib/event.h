// One calendar event and the rules asked of it: whether it occurs on a date
// (recurrence), its alarm lead and the local time of one occurrence.
#ifndef VEYLA_LIB_EVENT_H
#define VEYLA_LIB_EVENT_H

#include <cstdint>
#include <string>
#include <string_view>

namespace veyla {

struct Config;

struct Event {
    std::string uid;          // empty = not yet assigned
    std::string summary;
    std::string location;
    std::string description;  // may hold line feeds
    std::string categories;   // one category
    std::string sound;        // empty = default sound, "NONE" = silent, else a path
    bool all_day = false;
    int32_t start_year = 2026;
    int32_t start_month = 1;
    int32_t start_day = 1;
    int32_t start_hour = 9;
    int32_t start_minute = 0;
    int32_t end_year = 2026;  // for all-day events the last day (inclusive)
    int32_t end_month = 1;
    int32_t end_day = 1;
    int32_t end_hour = 10;
    int32_t end_minute = 0;
    std::string freq;         // "", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"; any case
    int32_t interval = 1;     // below 1 acts as 1
    std::string byday;        // WEEKLY weekdays, e.g. "MO,WE,FR"
    int32_t count = 0;        // periods (matching days for WEEKLY); <= 0 unlimited
    std::string until;        // YYYYMMDD...; shorter than 8 = no limit
    int32_t reminder = -2;    // minutes before; -1 none, -2 configured default
};

// Whether the event occurs on that local calendar date.
bool occurs_on(const Event& event, int year, int month, int day);
// The WEEKLY weekday test; weekday 0 = Sunday .. 6 = Saturday.
bool weekly_day_matches(const Event& event, int weekday);
// 0..6 (Sunday..Saturday) for a token whose last two letters name a day, else -1.
int weekday_code(std::string_view token);
// Alarm lead in minutes, -1 for no alarm.
int effective_reminder_minutes(const Event& event, const Config& config);
// Local start of the occurrence on that date for alarm purposes; -1 when
// it cannot be represented.
int64_t occurrence_time(const Event& event, int year, int month, int day, const Config& config);
// Translated label of a reminder choice; default_minutes may be null.
std::string reminder_choice_label(int reminder, const int* default_minutes = nullptr);

}  // namespace veyla

#endif
