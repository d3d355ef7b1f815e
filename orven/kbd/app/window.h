// The keyboard manager's window: backend choice, the active list, the
// searchable catalogue, switching and "Apply & Save".
#ifndef ORVEN_KBD_APP_WINDOW_H
#define ORVEN_KBD_APP_WINDOW_H

#include "orven/kbd/core/kbd_app.h"

namespace kbd {

// Opens the window and runs it; the exit status (1 when no window could
// be created).
int run_window(kbd_app& app);

}  // namespace kbd

#endif
