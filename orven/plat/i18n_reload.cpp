// The one locale call that needs a window, kept apart so that the rest of
// the library links without X.
#include "orven/plat/locale.h"

extern "C" void orven_i18n_reload(tovui_window* win) {
    char code[ORVEN_LOCALE_CODE_SIZE];
    const char* in_force = orven_i18n_reload_env(code);
    if (win)
        tovui_set_locale(win, in_force);
    else
        tovui_i18n_set_locale(in_force);
}
