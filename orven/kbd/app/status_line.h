// The one machine-readable line of `orven-kbd --status`.
#ifndef ORVEN_KBD_APP_STATUS_LINE_H
#define ORVEN_KBD_APP_STATUS_LINE_H

#include <string>

#include "orven/kbd/core/kbd_app.h"

namespace kbd {

std::string status_line(const kbd_app& app);

}  // namespace kbd

#endif
