// Reads iCalendar 2.0 text, including the vCalendar 1.0 forms (AALARM/DALARM,
// the short recurrence syntax, QUOTED-PRINTABLE values), into events. Never
// fails on content: what it cannot read is skipped.
#ifndef VEYLA_LIB_CALENDAR_READER_H
#define VEYLA_LIB_CALENDAR_READER_H

#include <string>
#include <string_view>
#include <vector>

#include "veyla/lib/event.h"

namespace veyla {

// Events in file order, unsorted. A byte-order mark before the first line is
// dropped, so that an event starting there is kept.
std::vector<Event> parse_calendar(std::string_view text);
// Reads and parses a file; on failure false, events empty, message of read_file.
bool read_events_file(const std::string& path, std::vector<Event>& events,
                      std::string* error = nullptr);

// Logical lines after unfolding (continuation lines, QUOTED-PRINTABLE soft breaks).
std::vector<std::string> unfold_lines(std::string_view text);
// \n and \N become LF; a backslash before any other byte yields that byte.
std::string unescape_text(std::string_view value);
// Decodes =XX escapes; a final '=' is dropped, other '=' stay.
std::string decode_quoted_printable(std::string_view value);
// DATE or DATE-TIME (a trailing Z is converted to local time). The outputs are
// written only on success.
bool parse_ics_datetime(std::string_view value, std::string_view params, int& year, int& month,
                        int& day, int& hour, int& minute, bool& is_date);
// ISO 8601 duration in minutes, limited to +-525600; written only on success.
bool parse_duration_minutes(std::string_view text, int& minutes);

}  // namespace veyla

#endif
