// Per-user and system directories of the Orven suite.
#ifndef ORVEN_PLAT_DIRS_H
#define ORVEN_PLAT_DIRS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Writes the suite configuration directory ($XDG_CONFIG_HOME/orven, else
// ~/.config/orven) into buf and creates it (mode 0755). A path that does not
// fit buf is left truncated and not created. Nothing happens for a NULL buf
// or size 0.
void orven_config_dir(char* buf, size_t size);

// Writes the suite runtime directory ($XDG_RUNTIME_DIR/orven when that names
// a directory, else ~/.cache/orven-run) into buf, creates it and forces mode
// 0700. A path that does not fit buf is left truncated and not created.
void orven_runtime_dir(char* buf, size_t size);

// Fixed system paths; return the formatted length as snprintf does.
int orven_themes_sys_dir(char* buf, size_t size);
int orven_wallpapers_sys_dir(char* buf, size_t size);
int orven_default_xth_path(char* buf, size_t size);

#ifdef __cplusplus
}
#endif

#endif
