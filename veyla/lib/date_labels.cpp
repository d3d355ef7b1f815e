/*
 * Turns numbers into translated calendar labels: reminder lead times in minutes, and month and
 * weekday names taken from fixed English tables whose entries serve as catalogue message ids under
 * a context. Out-of-range inputs are folded into the tables instead of being rejected, so each
 * call returns some label.
 */
#include "veyla/lib/date.h"
#include "veyla/lib/i18n.h"
#include "veyla/lib/label_format.h"

namespace veyla {

namespace {

constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kMonthShortNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kWeekdaysSunday0[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kWeekdaysMonday0[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// Clamps rather than wraps: month 0 or below gives January, 13 or above gives December.
int month_slot(int month) {
    return month < 1 ? 0 : (month > 12 ? 11 : month - 1);
}

// Wraps any integer into 0..6; the C++ remainder keeps the sign, so -1 % 7 is -1, which becomes 6.
int weekday_slot(int weekday) {
    const int w = weekday % 7;
    return w < 0 ? w + 7 : w;
}

}  // namespace

// Whole days are tried before hours, so 2880 gives "2d before" and 90 gives "1h 30m before", while
// 1500 is no multiple of 1440 and gives "25h before".
std::string reminder_label(int m) {
    if (m < 0) return trc("reminder", "Off");
    if (m == 0) return tr("At time (0m)");
    if (m <= 59) return format_label(tr("%dm before"), m);
    if (m % 1440 == 0) return format_label(tr("%dd before"), m / 1440);
    if (m % 60 != 0) return format_label(tr("%dh %dm before"), m / 60, m % 60);
    return format_label(tr("%dh before"), m / 60);
}

const char* month_name(int month) {
    return trc("month", kMonthNames[month_slot(month)]);
}

const char* month_short_name(int month) {
    return trc("month-short", kMonthShortNames[month_slot(month)]);
}

const char* weekday_short_name(int weekday) {
    return trc("weekday", kWeekdaysSunday0[weekday_slot(weekday)]);
}

const char* weekday_short_name_monday0(int weekday) {
    return trc("weekday", kWeekdaysMonday0[weekday_slot(weekday)]);
}

}  // namespace veyla
