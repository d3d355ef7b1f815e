/*
 * Reads a whole calendar file and parses it into events, clearing `events` first so a failed read
 * leaves it empty.
 */
#include "veyla/lib/calendar_reader.h"
#include "veyla/lib/files.h"

namespace veyla {

bool read_events_file(const std::string& path, std::vector<Event>& events, std::string* error) {
    events.clear();
    std::string text;
    if (!read_file(path, text, error)) return false;
    events = parse_calendar(text);
    return true;
}

}  // namespace veyla
