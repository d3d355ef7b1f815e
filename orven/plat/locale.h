// The suite's user-interface language: locale.conf (LANG_OVERRIDE),
// ORVEN_LANG, ORVEN_LANG_MANAGED and LANGUAGE, passed on to the toolkit.
#ifndef ORVEN_PLAT_LOCALE_H
#define ORVEN_PLAT_LOCALE_H

#include <stdbool.h>

#include "tovui/tovui.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { ORVEN_LOCALE_CODE_SIZE = 64 };

// "auto", or 1..47 characters: an ASCII letter first, then letters, digits,
// '_', '-', '.', '@', and no "..". NULL and "" are invalid.
bool orven_locale_code_valid(const char* code);

// Sets out to "auto", then applies every valid LANG_OVERRIDE line of the
// file in order (the last one wins). Returns whether the file was opened.
bool orven_locale_cfg_load(const char* path, char out[ORVEN_LOCALE_CODE_SIZE]);

// Start-up step of every desktop program: LC_CTYPE and LC_MESSAGES from the
// environment (numbers stay "C"), text domain "orven", and the language from
// ORVEN_LANG, else locale.conf. Leaves the environment unchanged.
void orven_i18n_setup(void);

// Re-reads locale.conf and makes it the session's language setting in the
// process environment (ORVEN_LANG, LANGUAGE, ORVEN_LANG_MANAGED). Writes the
// code now in force into out and returns out, or returns NULL when the
// environment decides ("auto" or no file). Touches no toolkit state.
const char* orven_i18n_reload_env(char out[ORVEN_LOCALE_CODE_SIZE]);

// orven_i18n_reload_env, then the toolkit language: for the window (which
// redraws) when one is given, else for the process. Lives in the X-linked
// orven_plat library; headless code uses orven_i18n_reload_env.
void orven_i18n_reload(tovui_window* win);

#ifdef __cplusplus
}
#endif

#endif
