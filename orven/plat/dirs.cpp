/*
 * Builds the suite's per-user configuration and runtime directory paths from XDG variables or the
 * home directory, creating each directory as its path is written, and formats fixed system paths
 * under a build-time prefix. config_file_path and runtime_file_path call the directory functions
 * on every lookup, so asking for a file path also creates its directory. The system-path functions
 * only format and touch no file.
 */
#include "orven/plat/dirs.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "base/env.h"
#include "base/text.h"
#include "orven/plat/internal/dirs.h"
#include "orven/plat/internal/files.h"

#ifndef ORVEN_PLAT_PREFIX
#define ORVEN_PLAT_PREFIX "/usr"
#endif

namespace {

// Joins the directory from dir_fn with name, e.g. "/home/u/.config/orven" and "locale.conf" give
// "/home/u/.config/orven/locale.conf". False when snprintf fails or its reported length does not
// fit size.
bool file_in(void (*dir_fn)(char*, size_t), const char* name, char* buf, size_t size) {
    char dir[512];
    dir_fn(dir, sizeof dir);
    // A directory path that filled the buffer may have been cut.
    if (strlen(dir) + 1 >= sizeof dir) return false;
    int n = snprintf(buf, size, "%s/%s", dir, name);
    return n > 0 && static_cast<size_t>(n) < size;
}

}  // namespace

namespace orven_plat {

bool config_file_path(const char* name, char* buf, size_t size) { return file_in(orven_config_dir, name, buf, size); }

bool runtime_file_path(const char* name, char* buf, size_t size) { return file_in(orven_runtime_dir, name, buf, size); }

}  // namespace orven_plat

extern "C" void orven_config_dir(char* buf, size_t size) {
    if (!buf || size == 0) return;
    const char* xdg = base::env_nonempty("XDG_CONFIG_HOME");
    std::string dir = xdg ? std::string(xdg) + "/orven" : base::home_dir() + "/.config/orven";
    if (base::copy_bounded(buf, size, dir)) orven_plat::mkdir_p(buf, 0755);
}

extern "C" void orven_runtime_dir(char* buf, size_t size) {
    if (!buf || size == 0) return;
    std::string dir;
    const char* xdg = base::env_nonempty("XDG_RUNTIME_DIR");
    struct stat st;
    if (xdg && stat(xdg, &st) == 0 && S_ISDIR(st.st_mode))
        dir = std::string(xdg) + "/orven";
    else
        dir = base::home_dir() + "/.cache/orven-run";
    if (!base::copy_bounded(buf, size, dir)) return;
    // mkdir_p's mode applies only to directories it creates, hence the chmod that follows.
    orven_plat::mkdir_p(buf, 0700);
    // It may exist already with a wider mode.
    chmod(buf, 0700);
}

extern "C" int orven_themes_sys_dir(char* buf, size_t size) {
    // With a null buf the size passed is 0, so snprintf writes nothing and only returns the needed
    // length, which lets a caller size a buffer first.
    return snprintf(buf, buf ? size : 0, "%s/share/orven/themes", ORVEN_PLAT_PREFIX);
}

extern "C" int orven_wallpapers_sys_dir(char* buf, size_t size) {
    return snprintf(buf, buf ? size : 0, "%s/share/orven/wallpapers", ORVEN_PLAT_PREFIX);
}

extern "C" int orven_default_xth_path(char* buf, size_t size) {
    return snprintf(buf, buf ? size : 0, "%s/share/orven/themes/Orvenite.xth", ORVEN_PLAT_PREFIX);
}
