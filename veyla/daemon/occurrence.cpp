/*
 * Computes when events' alarms fire and gathers the ones that have fallen due. next_occurrence
 * finds the first reminder after a given moment by scanning calendar days, and
 * next_unfired_occurrence steps past reminders already held in the fired memory. next_fire_time
 * and upcoming_occurrences combine these with snoozes. collect_due_occurrences changes the memory:
 * it removes due and stale snoozes, marks due event alarms as fired and queues every due alarm as
 * waiting. Alarms are identified by occurrence_key.
 */
#include "veyla/daemon/occurrence.h"

#include <algorithm>
#include <ctime>

#include "veyla/daemon/fired_state.h"
#include "veyla/lib/date.h"
#include "veyla/lib/text.h"

namespace veyla {
namespace {

Occurrence make_occurrence(const Event& event, int64_t t, const Date& d, int lead) {
    Occurrence o;
    // The alarm fires lead minutes before the occurrence: t of 36000 with lead 15 gives a fire
    // time of 35100.
    o.fire_time = t - 60LL * lead;
    o.occurrence_time = t;
    o.year = d.year;
    o.month = d.month;
    o.day = d.day;
    o.lead_minutes = lead;
    o.snoozed = false;
    o.event = event;
    return o;
}

// The event's first alarm after `now` that the memory does not hold yet.
// Stepping past fired alarms matters after the clock was set back: the
// first alarm may already have rung while later ones are still pending.
Occurrence next_unfired_occurrence(const FiredState& state, const Event& event, const Config& config,
                                   int64_t now) {
    Occurrence o = next_occurrence(event, config, now);
    // Each step searches after the previous fire time, so the loop moves strictly forward until it
    // finds an alarm not in memory.
    while (o.fire_time > now && state.fired.count(occurrence_key(o)) != 0) {
        o = next_occurrence(event, config, o.fire_time);
    }
    return o;
}

}  // namespace

std::string occurrence_key(const Occurrence& o) {
    // The key includes the fire time, so changing the reminder lead gives the same occurrence a
    // new key, and its alarm can ring again.
    return o.event.uid + "@" + std::to_string(o.occurrence_time) + "#" + std::to_string(o.fire_time);
}

bool occurrence_less(const Occurrence& a, const Occurrence& b) {
    if (a.fire_time != b.fire_time) return a.fire_time < b.fire_time;
    // At equal fire times a snoozed alarm sorts first; after that, summaries are compared
    // case-insensitively.
    if (a.snoozed != b.snoozed) return a.snoozed;
    return to_lower(a.event.summary) < to_lower(b.event.summary);
}

Occurrence next_occurrence(const Event& event, const Config& config, int64_t after) {
    const int lead = effective_reminder_minutes(event, config);
    // A negative lead yields an empty occurrence.
    if (lead < 0) return {};
    time_t t_after = static_cast<time_t>(after);
    struct tm tm_after;
    if (!localtime_r(&t_after, &tm_after)) return {};
    // The search starts from the local calendar day of after.
    const Date reference{tm_after.tm_year + 1900, tm_after.tm_mon + 1, tm_after.tm_mday};

    if (event.freq.empty()) {
        int64_t t = occurrence_time(event, event.start_year, event.start_month, event.start_day, config);
        // A one-off event yields its alarm only while after is strictly before the fire time.
        if (t == -1 || after >= t - 60LL * lead) return {};
        return make_occurrence(event, t, Date{event.start_year, event.start_month, event.start_day}, lead);
    }
    // Scans from the day before the reference day up to lead/1440 + 372 days ahead, which covers a
    // yearly event plus the days the lead reaches back. For example, lead 2880 scans days -1 to
    // 374.
    const int last = lead / 1440 + 372;
    for (int i = -1; i <= last; ++i) {
        Date d = add_days(reference, i);
        if (!occurs_on(event, d.year, d.month, d.day)) continue;
        int64_t t = occurrence_time(event, d.year, d.month, d.day, config);
        // Days are checked in order, so the first day whose alarm fires strictly after after wins.
        if (t != -1 && after < t - 60LL * lead) return make_occurrence(event, t, d, lead);
    }
    return {};
}

int64_t next_fire_time(const FiredState& state, const std::vector<Event>& events, const Config& config,
                       int64_t now) {
    int64_t best = -1;
    auto consider = [&best](int64_t t) {
        if (best == -1 || t < best) best = t;
    };
    for (const Occurrence& s : state.snoozes) {
        // Snoozes with a fire time below 1 are ignored; best stays -1 when nothing is pending.
        if (s.fire_time >= 1) consider(s.fire_time);
    }
    for (const Event& event : events) {
        Occurrence o = next_unfired_occurrence(state, event, config, now);
        if (o.fire_time > now) consider(o.fire_time);
    }
    return best;
}

std::vector<Occurrence> upcoming_occurrences(const FiredState& state, const std::vector<Event>& events,
                                             const Config& config, int64_t now, size_t limit) {
    std::vector<Occurrence> out;
    for (const Occurrence& s : state.snoozes) {
        // Snoozes that fell due up to 60 seconds ago are still listed.
        if (s.fire_time >= now - 60) out.push_back(s);
    }
    for (const Event& event : events) {
        Occurrence o = next_unfired_occurrence(state, event, config, now);
        if (o.fire_time > now) out.push_back(std::move(o));
    }
    std::sort(out.begin(), out.end(), occurrence_less);
    // Sorting before truncating keeps the earliest limit entries.
    if (out.size() > limit) out.resize(limit);
    return out;
}

std::vector<Occurrence> collect_due_occurrences(FiredState& state, const std::vector<Event>& events,
                                                const Config& config, int64_t now, int32_t window) {
    std::vector<Occurrence> due;
    // A due snooze older than the window is dropped, or older than 600 seconds when the window is
    // shorter. With now 10000 and window 300, the floor is 9400: a snooze that fell due at 9300 is
    // discarded, while one at 9500 rings.
    const int64_t snooze_floor = now - std::max<int64_t>(window, 600);
    std::vector<Occurrence> kept;
    for (Occurrence& s : state.snoozes) {
        if (s.fire_time > now) {
            kept.push_back(std::move(s));
        } else if (s.fire_time >= snooze_floor) {
            due.push_back(std::move(s));
        }
    }
    // Snoozes that were neither kept nor collected leave the memory here.
    state.snoozes = std::move(kept);

    // Searching from window seconds before now (at least one second) catches an alarm that fell
    // due in that span. With window 60, an alarm at now - 30 lies after ref and not after now, so
    // it is due.
    const int64_t ref = now - std::max<int64_t>(window, 1);
    for (const Event& event : events) {
        Occurrence o = next_occurrence(event, config, ref);
        if (o.fire_time < 1 || o.fire_time > now) continue;
        std::string key = occurrence_key(o);
        if (state.fired.count(key) != 0) continue;
        // The key is marked fired with now as its time, so later calls and next_unfired_occurrence
        // skip it.
        state.fired.emplace(std::move(key), now);
        due.push_back(std::move(o));
    }
    // The stable sort keeps due snoozes ahead of event alarms with the same fire time, which is
    // the order they were gathered in.
    std::stable_sort(due.begin(), due.end(),
                     [](const Occurrence& a, const Occurrence& b) { return a.fire_time < b.fire_time; });
    // Every returned alarm is also queued as waiting, behind any waiting alarm that falls due no
    // later.
    for (const Occurrence& o : due) state.add_waiting(o);
    return due;
}

}  // namespace veyla
