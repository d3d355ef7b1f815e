// Command-line front end to the library for the Python interoperability
// tests:
//   probe write-ics IN OUT      parse IN, write it as iCalendar 2.0 to OUT
//   probe write-vcs IN OUT      parse IN, write it as vCalendar 1.0 to OUT
//   probe dump IN               parse IN, print one JSON object per event
//   probe occurs                read rules from stdin, print occurrence days
// A rule line is "START FREQ INTERVAL BYDAY COUNT UNTIL DAYS" (START as
// YYYYMMDD, "-" for an empty BYDAY or UNTIL); the answer line lists every
// day (YYYYMMDD) from START on, for DAYS days, on which the rule occurs.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "veyla/lib/calendar_reader.h"
#include "veyla/lib/calendar_writer.h"
#include "veyla/lib/config.h"
#include "veyla/lib/date.h"
#include "veyla/lib/event.h"
#include "veyla/lib/files.h"

namespace {

using namespace veyla;

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

int write_calendar(const char* in, const char* out, bool vcalendar) {
    std::vector<Event> events;
    std::string error;
    if (!read_events_file(in, events, &error)) {
        std::cerr << error << "\n";
        return 1;
    }
    const Config config;
    const bool ok = vcalendar ? save_vcalendar(out, events, config, &error) : save_icalendar(out, events, config, &error);
    if (!ok) std::cerr << error << "\n";
    return ok ? 0 : 1;
}

int dump(const char* in) {
    std::vector<Event> events;
    std::string error;
    if (!read_events_file(in, events, &error)) {
        std::cerr << error << "\n";
        return 1;
    }
    for (const Event& e : events) {
        std::cout << "{\"uid\":" << json_string(e.uid) << ",\"summary\":" << json_string(e.summary)
                  << ",\"location\":" << json_string(e.location) << ",\"description\":" << json_string(e.description)
                  << ",\"categories\":" << json_string(e.categories) << ",\"sound\":" << json_string(e.sound)
                  << ",\"all_day\":" << (e.all_day ? "true" : "false") << ",\"start\":[" << e.start_year << ","
                  << e.start_month << "," << e.start_day << "," << e.start_hour << "," << e.start_minute
                  << "],\"end\":[" << e.end_year << "," << e.end_month << "," << e.end_day << "," << e.end_hour << ","
                  << e.end_minute << "],\"freq\":" << json_string(e.freq) << ",\"interval\":" << e.interval
                  << ",\"byday\":" << json_string(e.byday) << ",\"count\":" << e.count
                  << ",\"until\":" << json_string(e.until) << ",\"reminder\":" << e.reminder << "}\n";
    }
    return 0;
}

int occurs() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string start, freq, byday, until;
        int interval = 1, count = 0, days = 0;
        if (!(in >> start >> freq >> interval >> byday >> count >> until >> days) || start.size() != 8) {
            std::cerr << "bad rule line: " << line << "\n";
            return 1;
        }
        Event ev;
        ev.start_year = ev.end_year = std::stoi(start.substr(0, 4));
        ev.start_month = ev.end_month = std::stoi(start.substr(4, 2));
        ev.start_day = ev.end_day = std::stoi(start.substr(6, 2));
        ev.freq = freq;
        ev.interval = interval;
        ev.byday = byday == "-" ? "" : byday;
        ev.count = count;
        ev.until = until == "-" ? "" : until;
        std::string out;
        for (int i = 0; i < days; ++i) {
            const Date d = add_days(Date{ev.start_year, ev.start_month, ev.start_day}, i);
            if (occurs_on(ev, d.year, d.month, d.day)) {
                if (!out.empty()) out.push_back(' ');
                out += format_date_basic(d.year, d.month, d.day);
            }
        }
        std::cout << out << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "write-ics" && argc == 4) return write_calendar(argv[2], argv[3], false);
    if (cmd == "write-vcs" && argc == 4) return write_calendar(argv[2], argv[3], true);
    if (cmd == "dump" && argc == 3) return dump(argv[2]);
    if (cmd == "occurs" && argc == 2) return occurs();
    std::cerr << "usage: probe write-ics|write-vcs IN OUT | dump IN | occurs\n";
    return 2;
}
