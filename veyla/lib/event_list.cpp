/*
 * Keeps the calendar as a vector of events ordered by event_less: loading, replacing, upserting,
 * finding and removing by uid, importing with date and duplicate checks, saving and exporting by
 * file extension, one day's events, and search. Each operation that adds events re-sorts the list,
 * so indices returned by events_on_day and search_events point at the right events only until the
 * list changes. An event missing a uid gets one from make_unique_id before it enters the list.
 */
#include "veyla/lib/event_list.h"

#include <algorithm>

#include "veyla/lib/calendar_reader.h"
#include "veyla/lib/calendar_writer.h"
#include "veyla/lib/config.h"
#include "veyla/lib/date.h"
#include "veyla/lib/files.h"
#include "veyla/lib/i18n.h"
#include "veyla/lib/paths.h"
#include "veyla/lib/process.h"
#include "veyla/lib/text.h"

namespace veyla {

namespace {

bool summary_less(const Event& a, const Event& b) {
    return to_lower(a.summary) < to_lower(b.summary);
}

bool is_vcalendar_path(const std::string& path) {
    return iends_with(path, ".vcs");
}

bool save_by_extension(const std::vector<Event>& list, const std::string& path, const Config& config,
                       std::string* error) {
    if (is_vcalendar_path(path)) return save_vcalendar(path, list, config, error);
    return save_icalendar(path, list, config, error);
}

}  // namespace

// Same date puts all-day events before timed ones, then earlier start times first, with summaries
// compared ignoring case as the last tie-break.
bool event_less(const Event& a, const Event& b) {
    const int by_date = compare_dates(a.start_year, a.start_month, a.start_day, b.start_year, b.start_month, b.start_day);
    if (by_date != 0) return by_date < 0;
    if (a.all_day != b.all_day) return a.all_day;
    if (a.start_hour != b.start_hour) return a.start_hour < b.start_hour;
    if (a.start_minute != b.start_minute) return a.start_minute < b.start_minute;
    return summary_less(a, b);
}

// Compares only events already known to fall on one date, so the date is skipped, and all-day
// events ignore their stored hour and minute, unlike in event_less.
bool day_order_less(const std::vector<Event>& list, int32_t i, int32_t j) {
    const Event& a = list[static_cast<std::size_t>(i)];
    const Event& b = list[static_cast<std::size_t>(j)];
    if (a.all_day != b.all_day) return a.all_day;
    if (!a.all_day) {
        if (a.start_hour != b.start_hour) return a.start_hour < b.start_hour;
        if (a.start_minute != b.start_minute) return a.start_minute < b.start_minute;
    }
    return summary_less(a, b);
}

void sort_events(std::vector<Event>& list) {
    std::sort(list.begin(), list.end(), event_less);
}

bool load_calendar(std::vector<Event>& list, const std::string& path, std::string* error) {
    std::string text;
    // An empty path reads the default calendar; on failure the list is cleared, so stale events
    // are not kept after a failed load.
    if (!read_file(path.empty() ? calendar_path() : path, text, error)) {
        list.clear();
        return false;
    }
    list = parse_calendar(text);
    sort_events(list);
    return true;
}

void set_events(std::vector<Event>& list, std::vector<Event>&& events) {
    list = std::move(events);
    for (Event& ev : list)
        if (ev.uid.empty()) ev.uid = make_unique_id("ev");
    sort_events(list);
}

// Replaces the event with the same uid in place or appends it. The uid is copied before the event
// is moved, because the moved-from fields are unspecified, and it is returned so the caller can
// find the event after the re-sort.
std::string upsert_event(std::vector<Event>& list, Event&& event) {
    if (event.uid.empty()) event.uid = make_unique_id("ev");
    if (event.summary.empty()) event.summary = "Untitled Event";
    std::string uid = event.uid;
    if (Event* existing = find_event(list, uid)) *existing = std::move(event);
    else list.push_back(std::move(event));
    sort_events(list);
    return uid;
}

Event* find_event(std::vector<Event>& list, const std::string& uid) {
    for (Event& ev : list)
        if (ev.uid == uid) return &ev;
    return nullptr;
}

const Event* find_event(const std::vector<Event>& list, const std::string& uid) {
    for (const Event& ev : list)
        if (ev.uid == uid) return &ev;
    return nullptr;
}

bool remove_event(std::vector<Event>& list, const std::string& uid) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const Event& ev) { return ev.uid == uid; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Apart from an equal non-empty uid, a match needs the same summary ignoring case, the same start
// date and either both all-day or the same start hour and minute; an all-day and a timed event
// never match on content.
bool is_duplicate_event(const std::vector<Event>& list, const Event& c) {
    for (const Event& ev : list) {
        if (!c.uid.empty() && ev.uid == c.uid) return true;
        if (!iequals(ev.summary, c.summary)) continue;
        if (ev.start_year != c.start_year || ev.start_month != c.start_month || ev.start_day != c.start_day) continue;
        if (ev.all_day != c.all_day) continue;
        if (ev.all_day && c.all_day) return true;
        if (ev.start_hour == c.start_hour && ev.start_minute == c.start_minute) return true;
    }
    return false;
}

// Each parsed event counts once as invalid, duplicate or imported, so those three add up to
// parsed. Duplicates are checked against the list as it grows, so two identical events in one text
// import once.
ImportCounts import_events(std::vector<Event>& list, const std::string& text) {
    ImportCounts counts;
    std::vector<Event> parsed = parse_calendar(text);
    counts.parsed = static_cast<int32_t>(parsed.size());
    for (Event& ev : parsed) {
        if (!is_valid_date(ev.start_year, ev.start_month, ev.start_day)) {
            ++counts.invalid;
        } else if (is_duplicate_event(list, ev)) {
            ++counts.duplicates;
        } else {
            if (ev.uid.empty()) ev.uid = make_unique_id("ev");
            list.push_back(std::move(ev));
            ++counts.imported;
        }
    }
    if (counts.imported > 0) sort_events(list);
    return counts;
}

ImportCounts import_events_file(std::vector<Event>& list, const std::string& path, std::string* error) {
    std::string text;
    if (!read_file(path, text, error)) return ImportCounts{};
    return import_events(list, text);
}

bool save_events(const std::vector<Event>& list, const Config& config, const std::string& path, std::string* error) {
    // Always writes iCalendar whatever the extension, unlike save_events_file.
    return save_icalendar(path.empty() ? calendar_path() : path, list, config, error);
}

bool save_events_file(const std::vector<Event>& list, const std::string& path, const Config& config,
                      std::string* error) {
    return save_by_extension(list, path, config, error);
}

bool export_event(const std::vector<Event>& list, const std::string& path, const std::string& uid,
                  const Config& config, std::string* error) {
    const Event* ev = find_event(list, uid);
    if (!ev) {
        if (error) *error = tr("Event not found");
        return false;
    }
    // Wraps a copy of the single event in a list so the same savers write it, with the format
    // again chosen by extension.
    return save_by_extension(std::vector<Event>{*ev}, path, config, error);
}

std::vector<int32_t> events_on_day(const std::vector<Event>& list, int year, int month, int day) {
    std::vector<int32_t> indices;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (occurs_on(list[i], year, month, day)) indices.push_back(static_cast<int32_t>(i));
    std::sort(indices.begin(), indices.end(), [&](int32_t a, int32_t b) { return day_order_less(list, a, b); });
    return indices;
}

std::vector<SearchHit> search_events(const std::vector<Event>& list, int year, int month, int day, int days,
                                     const std::string& query) {
    const std::string q = trim_spaces(query);
    // The range is clamped to 1..730 days; each day's matches come in day order, so hits are
    // grouped by date and then by time.
    const int span = days < 1 ? 1 : (days > 730 ? 730 : days);
    std::vector<SearchHit> hits;
    for (int k = 0; k < span; ++k) {
        const Date d = add_days(Date{year, month, day}, k);
        for (int32_t index : events_on_day(list, d.year, d.month, d.day)) {
            const Event& ev = list[static_cast<std::size_t>(index)];
            // An empty or all-space query matches every occurrence in the range.
            if (q.empty() || icontains(ev.summary, q) || icontains(ev.location, q) || icontains(ev.description, q) ||
                icontains(ev.categories, q))
                hits.push_back(SearchHit{index, ev.uid, d.year, d.month, d.day});
        }
    }
    return hits;
}

}  // namespace veyla
