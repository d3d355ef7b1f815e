// Counting the matching days of a WEEKLY rule, the part of occurs_on whose
// cost would otherwise grow with the distance from the event's start.
#ifndef VEYLA_LIB_WEEKLY_COUNT_H
#define VEYLA_LIB_WEEKLY_COUNT_H

#include <cstdint>

namespace veyla {

struct Event;

// Bit w (0 = Sunday) set when weekday w matches the event's weekly rule:
// the start's weekday when byday is empty, else every weekday a token names.
unsigned weekly_day_mask(const Event& event);

// Number of matching days from the event's start day through day number
// `last` (inclusive): days in active weeks (every interval-th Monday week
// from the start's week) whose weekday is in `mask`. Constant time.
int64_t weekly_matches_through(const Event& event, unsigned mask, int64_t last);

// The same count by walking day by day, stopping once it passes `stop_after`;
// kept as the reference the fast count is checked and measured against.
int64_t weekly_matches_walking(const Event& event, int64_t last, int64_t stop_after);

// occurs_on with the walking count (reference for tests and benchmarks).
bool occurs_on_walking(const Event& event, int year, int month, int day);

}  // namespace veyla

#endif
