// Building events for the tests, and the time zone they are read in.
#ifndef VEYLA_LIB_TESTS_TEST_EVENTS_H
#define VEYLA_LIB_TESTS_TEST_EVENTS_H

#include <string>

#include "veyla/lib/event.h"

namespace veyla::testing {

// Central European time with its DST rule; needs no tzdata.
inline constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// An event that starts and ends on one day at one time.
inline Event event_at(const std::string& uid, const std::string& summary, int y, int m, int d, int h = 9, int mi = 0,
                      bool all_day = false) {
    Event ev;
    ev.uid = uid;
    ev.summary = summary;
    ev.all_day = all_day;
    ev.start_year = ev.end_year = y;
    ev.start_month = ev.end_month = m;
    ev.start_day = ev.end_day = d;
    ev.start_hour = ev.end_hour = h;
    ev.start_minute = ev.end_minute = mi;
    return ev;
}

}  // namespace veyla::testing

#endif
