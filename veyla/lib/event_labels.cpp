/*
 * Labels a reminder choice: -1 and -2 get their own words, -2 showing the default minutes when
 * given, and other values go to reminder_label.
 */
#include "veyla/lib/date.h"
#include "veyla/lib/event.h"
#include "veyla/lib/i18n.h"
#include "veyla/lib/label_format.h"

namespace veyla {

std::string reminder_choice_label(int reminder, const int* default_minutes) {
    if (reminder == -1) return trc("reminder", "Off");
    if (reminder == -2) {
        if (default_minutes) return format_label(tr("Default (%dm)"), *default_minutes);
        return tr("Default");
    }
    return reminder_label(reminder);
}

}  // namespace veyla
