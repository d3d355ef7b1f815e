// One concrete alarm of one event, and the alarm computation over the
// event list and the alarm memory.
#ifndef VEYLA_DAEMON_OCCURRENCE_H
#define VEYLA_DAEMON_OCCURRENCE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "veyla/lib/config.h"
#include "veyla/lib/event.h"

namespace veyla {

struct Occurrence {
    int64_t fire_time = -1;
    int64_t occurrence_time = -1;
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t lead_minutes = 0;
    bool snoozed = false;
    Event event;
};

struct FiredState;

// uid "@" occurrence_time "#" fire_time.
std::string occurrence_key(const Occurrence& o);
// Display order: fire time, snoozed first, lower-cased summary.
bool occurrence_less(const Occurrence& a, const Occurrence& b);

// The first alarm of the event that fires strictly after `after`, or the
// empty occurrence (fire_time -1).
Occurrence next_occurrence(const Event& event, const Config& config, int64_t after);

// Earliest pending fire time, -1 when none.
int64_t next_fire_time(const FiredState& state, const std::vector<Event>& events, const Config& config,
                       int64_t now);

std::vector<Occurrence> upcoming_occurrences(const FiredState& state, const std::vector<Event>& events,
                                             const Config& config, int64_t now, size_t limit);

// Alarms due at `now`, by fire time. Takes due snoozes out of the state,
// records due event alarms as fired, and puts them all in the state's line
// of waiting alarms, where they stay until each has its turn to ring.
std::vector<Occurrence> collect_due_occurrences(FiredState& state, const std::vector<Event>& events,
                                                const Config& config, int64_t now, int32_t window);

}  // namespace veyla

#endif
