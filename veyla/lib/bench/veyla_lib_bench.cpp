// Timings for bench/veyla-lib/run:
//   veyla_lib_bench generate PATH COUNT   write a generated calendar
//   veyla_lib_bench read PATH REPS        best time to read and parse it
//   veyla_lib_bench scan PATH REPS        next alarm of every event, with the
//                                         direct weekly count and with the walk
// Times are printed as seconds; scan also prints whether the answers agree.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "veyla/lib/calendar_reader.h"
#include "veyla/lib/calendar_writer.h"
#include "veyla/lib/config.h"
#include "veyla/lib/date.h"
#include "veyla/lib/event.h"
#include "veyla/lib/files.h"
#include "veyla/lib/weekly_count.h"

namespace {

using namespace veyla;
using OccursFn = bool (*)(const Event&, int, int, int);

// The scan reference time: Monday 2026-06-15 12:00 local.
constexpr int kNowYear = 2026, kNowMonth = 6, kNowDay = 15;

// Draws everything from the shared rng, so the same seed and count give the same calendar. Some
// rng() calls depend on earlier draws, so reordering any line changes every later event.
Event generated_event(std::mt19937& rng, int i) {
    static const char* const kWords[] = {"Team", "sync", "Dentist", "Yoga", "Call", "Review", "Lunch", "Standup",
                                         "Budget", "Piano", "Gym", "Trip", "Caf\xC3\xA9", "Planning"};
    Event ev;
    ev.uid = "bench-" + std::to_string(i) + "@veyla";
    ev.summary = std::string(kWords[rng() % 14]) + " " + kWords[rng() % 14] + " " + std::to_string(i);
    if (rng() % 3 == 0) ev.location = "Room " + std::to_string(rng() % 400);
    if (rng() % 2 == 0) ev.description = "Agenda: item one, item two; notes follow.\nSecond line of the notes.";
    // A quarter of events get -2, the value a DEFAULT reminder keyword sets; the rest get 0 to 55
    // minutes in steps of 5.
    ev.reminder = static_cast<int>(rng() % 4) == 0 ? -2 : static_cast<int>(5 * (rng() % 12));
    // kind splits events into 10% counted weekly rules, 8% plain weekly, 5% daily, 4% monthly, 3%
    // yearly, and 70% with no freq assigned.
    const int kind = static_cast<int>(rng() % 100);
    Date start;
    if (kind < 10) {
        // Weekly with a count, started ten years ago.
        start = add_days(Date{2016, 6, 1}, static_cast<int>(rng() % 60));
        ev.freq = "WEEKLY";
        static const char* const kDays[] = {"MO", "TU,TH", "MO,WE,FR", "SA", "TU", "MO,TU,WE,TH,FR"};
        ev.byday = kDays[rng() % 6];
        ev.interval = 1 + static_cast<int>(rng() % 2);
        // Counts run from 20 to 1519 occurrences.
        ev.count = 20 + static_cast<int>(rng() % 1500);
    } else {
        start = add_days(Date{2023, 1, 1}, static_cast<int>(rng() % 1800));
        if (kind < 18) {
            ev.freq = "WEEKLY";
        } else if (kind < 23) {
            ev.freq = "DAILY";
            ev.interval = 1 + static_cast<int>(rng() % 3);
        } else if (kind < 27) {
            ev.freq = "MONTHLY";
        } else if (kind < 30) {
            ev.freq = "YEARLY";
        }
    }
    ev.all_day = rng() % 6 == 0;
    ev.start_year = ev.end_year = start.year;
    ev.start_month = ev.end_month = start.month;
    ev.start_day = ev.end_day = start.day;
    // Timed events start on a quarter hour from 07:00 to 18:45 and last one hour, so the end never
    // passes midnight.
    ev.start_hour = ev.all_day ? 0 : 7 + static_cast<int>(rng() % 12);
    ev.start_minute = ev.all_day ? 0 : 15 * static_cast<int>(rng() % 4);
    ev.end_hour = ev.all_day ? 0 : ev.start_hour + 1;
    ev.end_minute = ev.start_minute;
    return ev;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Returns the fastest of reps runs; with reps of 0 or less f never runs and 1e300 comes back.
double best_of(int reps, const std::function<void()>& f) {
    double best = 1e300;
    for (int r = 0; r < reps; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const double t = seconds_since(t0);
        if (t < best) best = t;
    }
    return best;
}

// The daemon's search for an event's next alarm: one day before the
// reference date through 372 days after it (more for leads over a day),
// the first occurrence whose alarm lies after `after`.
int64_t next_fire_time(const Event& ev, const Config& config, int64_t after, OccursFn occurs) {
    // Any negative lead returns -1, meaning no alarm.
    const int lead = effective_reminder_minutes(ev, config);
    if (lead < 0) return -1;
    const time_t a = static_cast<time_t>(after);
    struct tm tm {};
    if (!localtime_r(&a, &tm)) return -1;
    const Date ref{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    if (ev.freq.empty()) {
        const int64_t t = occurrence_time(ev, ev.start_year, ev.start_month, ev.start_day, config);
        // A one-off event has a single candidate, and an alarm at or before `after` is already
        // past.
        if (t == -1 || after >= t - 60 * lead) return -1;
        return t - 60 * lead;
    }
    // Each whole day of lead widens the window by a day; e.g. a 2880-minute lead scans i = -1
    // through 374.
    for (int i = -1; i <= lead / 1440 + 372; ++i) {
        const Date d = add_days(ref, i);
        if (!occurs(ev, d.year, d.month, d.day)) continue;
        const int64_t t = occurrence_time(ev, d.year, d.month, d.day, config);
        if (t != -1 && after < t - 60 * lead) return t - 60 * lead;
    }
    return -1;
}

// The fixed seed makes every run with the same COUNT write the same file.
int generate(const char* path, int n) {
    std::mt19937 rng(2026);
    std::vector<Event> events;
    for (int i = 0; i < n; ++i) events.push_back(generated_event(rng, i));
    std::string error;
    if (!save_icalendar(path, events, Config{}, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

bool load(const char* path, std::vector<Event>& events) {
    std::string error;
    if (!read_events_file(path, events, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

int read_bench(const char* path, int reps) {
    std::size_t count = 0;
    // count keeps the size from the last successful load; if every load fails it stays 0, and each
    // failure prints its error.
    const double t = best_of(reps, [&] {
        std::vector<Event> events;
        if (load(path, events)) count = events.size();
    });
    std::printf("%.6f %zu\n", t, count);
    return 0;
}

int scan_bench(const char* path, int reps) {
    std::vector<Event> events;
    if (!load(path, events)) return 1;
    const Config config;
    // Both strategies answer from the same local noon instant.
    const int64_t now = local_mktime(kNowYear, kNowMonth, kNowDay, 12, 0, 0);
    std::vector<int64_t> direct(events.size()), walking(events.size());
    const double t_direct = best_of(reps, [&] {
        for (std::size_t i = 0; i < events.size(); ++i) direct[i] = next_fire_time(events[i], config, now, occurs_on);
    });
    // The walking variant gets half the repetitions, but at least one.
    const double t_walking = best_of(std::max(1, reps / 2), [&] {
        for (std::size_t i = 0; i < events.size(); ++i)
            walking[i] = next_fire_time(events[i], config, now, occurs_on_walking);
    });
    std::size_t with_alarm = 0;
    for (int64_t t : direct) with_alarm += t >= 0;
    // Prints both best times, whether the two answer vectors match element for element, the event
    // count and how many events have an alarm; exit status 1 flags a mismatch.
    std::printf("%.6f %.6f %s %zu %zu\n", t_direct, t_walking, direct == walking ? "equal" : "DIFFERENT",
                events.size(), with_alarm);
    return direct == walking ? 0 : 1;
}

}  // namespace

// Exactly two arguments must follow the command; std::stoi throws on a non-numeric COUNT or REPS,
// which ends the program.
int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "generate" && argc == 4) return generate(argv[2], std::stoi(argv[3]));
    if (cmd == "read" && argc == 4) return read_bench(argv[2], std::stoi(argv[3]));
    if (cmd == "scan" && argc == 4) return scan_bench(argv[2], std::stoi(argv[3]));
    std::fprintf(stderr, "usage: veyla_lib_bench generate PATH COUNT | read PATH REPS | scan PATH REPS\n");
    return 2;
}
