// The organizer's calendar as one event list: load, replace, add, find,
// remove, import, save and export, one day's events, and search.
#ifndef VEYLA_LIB_EVENT_LIST_H
#define VEYLA_LIB_EVENT_LIST_H

#include <cstdint>
#include <string>
#include <vector>

#include "veyla/lib/event.h"

namespace veyla {

struct Config;

struct SearchHit {
    int32_t index = 0;  // position in the list
    std::string uid;
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
};

struct ImportCounts {
    int32_t parsed = 0;
    int32_t imported = 0;
    int32_t duplicates = 0;
    int32_t invalid = 0;
};

// An empty path means calendar_path(). On failure the list is emptied.
bool load_calendar(std::vector<Event>& list, const std::string& path, std::string* error = nullptr);
void set_events(std::vector<Event>& list, std::vector<Event>&& events);
std::string upsert_event(std::vector<Event>& list, Event&& event);
Event* find_event(std::vector<Event>& list, const std::string& uid);
const Event* find_event(const std::vector<Event>& list, const std::string& uid);
bool remove_event(std::vector<Event>& list, const std::string& uid);
bool is_duplicate_event(const std::vector<Event>& list, const Event& candidate);
ImportCounts import_events(std::vector<Event>& list, const std::string& text);
ImportCounts import_events_file(std::vector<Event>& list, const std::string& path,
                               std::string* error = nullptr);
// iCalendar 2.0; an empty path means calendar_path().
bool save_events(const std::vector<Event>& list, const Config& config, const std::string& path,
                 std::string* error = nullptr);
// vCalendar 1.0 for paths ending in ".vcs" (any case), else iCalendar 2.0.
bool save_events_file(const std::vector<Event>& list, const std::string& path, const Config& config,
                      std::string* error = nullptr);
bool export_event(const std::vector<Event>& list, const std::string& path, const std::string& uid,
                  const Config& config, std::string* error = nullptr);
// Indices of the events occurring on that date, in day order.
std::vector<int32_t> events_on_day(const std::vector<Event>& list, int year, int month, int day);
// Occurrences matching the query over 1..730 days from the given date.
std::vector<SearchHit> search_events(const std::vector<Event>& list, int year, int month, int day,
                                     int days, const std::string& query);
void sort_events(std::vector<Event>& list);
bool event_less(const Event& a, const Event& b);
bool day_order_less(const std::vector<Event>& list, int32_t a, int32_t b);

}  // namespace veyla

#endif
