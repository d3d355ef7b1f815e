// Writes event lists as iCalendar 2.0 (folded, CR LF) or vCalendar 1.0.
#ifndef VEYLA_LIB_CALENDAR_WRITER_H
#define VEYLA_LIB_CALENDAR_WRITER_H

#include <string>
#include <string_view>
#include <vector>

#include "veyla/lib/event.h"

namespace veyla {

struct Config;

std::string write_icalendar(const std::vector<Event>& events, const Config& config);
std::string write_vcalendar(const std::vector<Event>& events, const Config& config);
bool save_icalendar(const std::string& path, const std::vector<Event>& events, const Config& config,
                    std::string* error = nullptr);
bool save_vcalendar(const std::string& path, const std::vector<Event>& events, const Config& config,
                    std::string* error = nullptr);

// TEXT escaping: , ; \ escaped, LF as \n, tab as space, other controls dropped.
std::string escape_text(std::string_view text);
// Appends `line` folded at 74/73 octets (never inside a UTF-8 sequence), CR LF ended.
void write_folded_line(std::string& out, std::string_view line);
// "PT0M", "-P<d>D", "-PT<h>H" (whole hours under a day) or "-PT<m>M" for
// minutes before the start.
std::string format_trigger(int minutes_before);

}  // namespace veyla

#endif
