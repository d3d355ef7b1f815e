#include "veyla/lib/weekly_count.h"

#include <bit>
#include <string_view>

#include "veyla/lib/date.h"
#include "veyla/lib/event.h"

namespace veyla {

namespace {

int weekday_of_day(int64_t n) {
    const int64_t w = (n + 4) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

// Days in [first, last] (at most a week) whose weekday is in the mask.
int64_t matches_in_span(unsigned mask, int64_t first, int64_t last) {
    int64_t n = 0;
    for (int64_t i = first; i <= last; ++i)
        if (mask & (1u << weekday_of_day(i))) ++n;
    return n;
}

int64_t start_day_number(const Event& event) {
    return days_from_civil(event.start_year, event.start_month, event.start_day);
}

}  // namespace

unsigned weekly_day_mask(const Event& event) {
    // No weekdays named: the start's weekday. Otherwise every token that
    // names a day; a list without any gives no day at all.
    if (event.byday.empty())
        return 1u << weekday_sunday0(event.start_year, event.start_month, event.start_day);
    const std::string_view days(event.byday);
    unsigned mask = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = days.find(',', start);
        const int code = weekday_code(days.substr(start, comma == std::string_view::npos ? days.npos : comma - start));
        if (code >= 0) mask |= 1u << code;
        if (comma == std::string_view::npos) return mask;
        start = comma + 1;
    }
}

int64_t weekly_matches_through(const Event& event, unsigned mask, int64_t last) {
    const int64_t s = start_day_number(event);
    if (last < s) return 0;
    const int64_t f = event.interval > 0 ? event.interval : 1;
    const int64_t w0 = week_index(s);
    const int64_t we = week_index(last);
    // Monday-based week w covers the days 7w - 3 .. 7w + 3.
    if (we == w0) return matches_in_span(mask, s, last);
    int64_t n = matches_in_span(mask, s, 7 * w0 + 3);
    const int64_t full_weeks_between = (we - w0 - 1) / f;
    n += full_weeks_between * std::popcount(mask);
    if ((we - w0) % f == 0) n += matches_in_span(mask, 7 * we - 3, last);
    return n;
}

int64_t weekly_matches_walking(const Event& event, int64_t last, int64_t stop_after) {
    const int64_t s = start_day_number(event);
    const int64_t f = event.interval > 0 ? event.interval : 1;
    const int64_t w0 = week_index(s);
    int64_t n = 0;
    for (int64_t i = s; i <= last; ++i) {
        const int64_t weeks = week_index(i) - w0;
        if (weeks < 0 || weeks % f != 0) continue;
        if (!weekly_day_matches(event, weekday_of_day(i))) continue;
        if (++n > stop_after) break;
    }
    return n;
}

}  // namespace veyla
