// What the running system says about the layouts (fcitx5 installed and
// running, its current input method, the XKB group), the active index it
// implies, switching, and telling the suite's panels and on-screen keyboard.
#ifndef ORVEN_KBD_CORE_BACKEND_STATE_H
#define ORVEN_KBD_CORE_BACKEND_STATE_H

#include <string>

#include "orven/kbd/core/kbd_app.h"

namespace kbd {

bool orven_kbd_detect_fcitx5_installed();

// True when fcitx5-remote names a current input method (copied to `im`
// when given).
bool query_fcitx5_running(bool installed, std::string* im);

void refresh_runtime_state(kbd_app& app);

// The index the runtime fields point at: in fcitx5 mode the layout of the
// current input method, else the layout of the current XKB group; 0 when
// nothing matches a non-empty list.
int active_index_for(const kbd_app& app);

// Position of the layout among the valid XKB layouts of the list, or -1.
int xkb_group_of(const kbd_config& config, int index);

bool activate_layout_at(kbd_app& app, int index);
// The next layout of the running system; on failure `failure` (when given)
// says, translated, why.
bool switch_next_layout(kbd_app& app, std::string* failure = nullptr);
void signal_kbd_consumers();

}  // namespace kbd

#endif
