#include <cstddef>
#include <cstdint>
#include <string_view>

#include "veyla/lib/calendar_reader.h"
#include "veyla/lib/date.h"
#include "veyla/lib/event.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const veyla::Event& ev : veyla::parse_calendar(text)) {
        // Ask the recurrence rules about a few days around the start, as the
        // alarm search does with whatever the file held.
        const veyla::Date start{ev.start_year, ev.start_month, ev.start_day};
        for (int i = -1; i < 9; i += 3) {
            const veyla::Date d = veyla::add_days(start, i * 37);
            (void)veyla::occurs_on(ev, d.year, d.month, d.day);
        }
    }
    int minutes = 0;
    (void)veyla::parse_duration_minutes(text, minutes);
    int y = 0, m = 0, d = 0, h = 0, mi = 0;
    bool is_date = false;
    (void)veyla::parse_ics_datetime(text, "", y, m, d, h, mi, is_date);
    return 0;
}
