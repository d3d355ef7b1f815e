#include "orven/quav/files/data_dirs.h"

#include <sys/stat.h>

#include <filesystem>

#include "base/env.h"
#include "base/exe_dir.h"

namespace quav {

namespace {

using base::env_nonempty;

bool is_dir(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string orven_quav_user_dir() {
    if (const char* data = env_nonempty("XDG_DATA_HOME")) return std::string(data) + "/orven/quav";
    return base::home_dir() + "/.local/share/orven/quav";
}

std::string orven_quav_system_dir() {
    std::string candidates[5];
    int n = 0;
    if (const char* prefix = env_nonempty("ORVEN_PREFIX"))
        candidates[n++] = std::string(prefix) + "/share/orven/quav";
    // Where an install under any prefix put the samples; without the
    // "bin/..", as a loaded program's path is kept in the state file.
    if (const std::string exe = base::exe_dir(); !exe.empty())
        candidates[n++] = std::filesystem::path(exe + "/../share/orven/quav").lexically_normal().string();
    candidates[n++] = "/usr/share/orven/quav";
    candidates[n++] = "/usr/local/share/orven/quav";
    candidates[n++] = "./data/quav";
    for (int i = 0; i < n; ++i)
        if (is_dir(candidates[i])) return candidates[i];
    return {};
}

}  // namespace quav
