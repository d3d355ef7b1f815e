// The start-up load of the configuration: keyboard.conf, else the layouts
// the X server was started with, else the default.
#ifndef ORVEN_KBD_CORE_LOAD_CONFIG_H
#define ORVEN_KBD_CORE_LOAD_CONFIG_H

#include "orven/kbd/core/keyboard_config.h"

namespace kbd {

void load_keyboard_config(kbd_config& config);

}  // namespace kbd

#endif
