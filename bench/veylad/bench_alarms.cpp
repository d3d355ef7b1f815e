// Benchmark driver for the daemon's alarm computation: next_fire_time plus
// collect_due_occurrences over a generated calendar with a large fired set,
// as the daemon runs them on every wake-up and reload.
//
//   bench_veylad EVENTS FIRED REPS
// Prints "<events> <median seconds per pass> <median microseconds per event>".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "veyla/daemon/fired_state.h"
#include "veyla/daemon/occurrence.h"
#include "veyla/lib/date.h"

namespace {

using namespace veyla;

// Builds `count` events starting between 200 days before and 199 days after `base`, at minute 0,
// 15, 30 or 45, each ending an hour later but no later than hour 23. About a third get reminder -2
// and the rest 0 to 119. About one in ten is all-day.
std::vector<Event> make_calendar(int count, std::mt19937& rng, const Date& base) {
    static const char* kDays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
    std::vector<Event> events;
    events.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Event e;
        e.uid = "ev-bench-" + std::to_string(i);
        e.summary = "Event " + std::to_string(i);
        Date start = add_days(base, static_cast<int>(rng() % 400) - 200);
        e.start_year = e.end_year = start.year;
        e.start_month = e.end_month = start.month;
        e.start_day = e.end_day = start.day;
        e.start_hour = static_cast<int>(rng() % 24);
        e.start_minute = static_cast<int>(rng() % 4) * 15;
        e.end_hour = std::min(e.start_hour + 1, 23);
        e.reminder = static_cast<int>(rng() % 3) == 0 ? -2 : static_cast<int>(rng() % 120);
        e.all_day = rng() % 10 == 0;
        // Of the 20 cases, 4 are daily with interval 1 to 3, and 3 are weekly on two random days
        // (possibly the same day), half of those with a count of 50 to 149. One case is monthly,
        // one yearly, and the remaining 11 do not repeat.
        switch (rng() % 20) {
        case 0: case 1: case 2: case 3:
            e.freq = "DAILY";
            e.interval = 1 + static_cast<int>(rng() % 3);
            break;
        case 4: case 5: case 6:
            e.freq = "WEEKLY";
            e.byday = std::string(kDays[rng() % 7]) + "," + kDays[rng() % 7];
            if (rng() % 2) e.count = 50 + static_cast<int>(rng() % 100);
            break;
        case 7:
            e.freq = "MONTHLY";
            break;
        case 8:
            e.freq = "YEARLY";
            break;
        default:
            break;
        }
        events.push_back(std::move(e));
    }
    return events;
}

// Fills a fired set up to `count` keys. It takes each event's next occurrence from a day ago
// first, then filler keys until the count is reached; a repeated filler key only overwrites and is
// retried.
FiredState make_fired(const std::vector<Event>& events, int count, std::mt19937& rng, int64_t now) {
    FiredState s;
    Config config;
    // Keys of real past alarms first, then filler keys of the same shape.
    for (const Event& e : events) {
        if (static_cast<int>(s.fired.size()) >= count) break;
        // Looking from one day back can give an occurrence already past, like an alarm that has
        // fired.
        Occurrence o = next_occurrence(e, config, now - 86400);
        // A fire time of 0 or less means no occurrence, and it is skipped.
        if (o.fire_time > 0) s.fired[occurrence_key(o)] = o.fire_time;
    }
    while (static_cast<int>(s.fired.size()) < count) {
        // Filler uids start with "ev-old-" and carry times up to 600000 seconds (about a week)
        // before now.
        s.fired["ev-old-" + std::to_string(rng()) + "@" + std::to_string(now - rng() % 600000) + "#" +
                std::to_string(now - rng() % 600000)] = now - static_cast<int64_t>(rng() % 600000);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_veylad EVENTS FIRED REPS\n");
        return 2;
    }
    const int n_events = std::atoi(argv[1]);
    const int n_fired = std::atoi(argv[2]);
    // At least one rep, so `times` is never empty and the median index is valid.
    const int reps = std::max(1, std::atoi(argv[3]));
    // The fixed seed repeats the calendar from run to run; `now` comes from the wall clock, so the
    // dates still move.
    std::mt19937 rng(20261216);
    const int64_t now = static_cast<int64_t>(time(nullptr));
    const std::vector<Event> events = make_calendar(n_events, rng, today());
    const FiredState base = make_fired(events, n_fired, rng, now);
    Config config;

    std::vector<double> times;
    // Both results are added into a volatile, so each pass's work has a use.
    volatile int64_t sink = 0;
    for (int r = 0; r < reps; ++r) {
        FiredState state = base;  // collect changes it; the copy is not timed
        auto t0 = std::chrono::steady_clock::now();
        sink = sink + next_fire_time(state, events, config, now);
        sink = sink + static_cast<int64_t>(collect_due_occurrences(state, events, config, now, 120).size());
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    // Microseconds per event is the median times 1e6 divided by the event count: 0.02 s over 10000
    // events prints 2.000.
    std::printf("%d %.6f %.3f\n", n_events, median, median * 1e6 / n_events);
    return 0;
}
