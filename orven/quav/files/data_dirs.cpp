#include "orven/quav/files/data_dirs.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* non_empty_env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

std::string home_dir() {
    if (const char* home = non_empty_env("HOME")) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

bool is_dir(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string orven_quav_user_dir() {
    if (const char* data = non_empty_env("XDG_DATA_HOME")) return std::string(data) + "/orven/quav";
    return home_dir() + "/.local/share/orven/quav";
}

std::string orven_quav_system_dir() {
    std::string candidates[4];
    int n = 0;
    if (const char* prefix = non_empty_env("ORVEN_PREFIX"))
        candidates[n++] = std::string(prefix) + "/share/orven/quav";
    candidates[n++] = "/usr/share/orven/quav";
    candidates[n++] = "/usr/local/share/orven/quav";
    candidates[n++] = "./data/quav";
    for (int i = 0; i < n; ++i)
        if (is_dir(candidates[i])) return candidates[i];
    return {};
}
