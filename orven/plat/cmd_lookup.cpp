#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "orven/plat/run.h"

namespace {

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin";

}  // namespace

extern "C" bool orven_have_cmd(const char* name) {
    if (!name || !*name) return false;
    if (strchr(name, '/')) return access(name, X_OK) == 0;
    const char* path = getenv("PATH");
    if (!path || !*path) path = kDefaultPath;
    char list[2048];
    snprintf(list, sizeof list, "%s", path);
    char* save = nullptr;
    // strtok_r skips empty elements: an empty element never means ".".
    for (char* dir = strtok_r(list, ":", &save); dir; dir = strtok_r(nullptr, ":", &save)) {
        char candidate[512];
        int n = snprintf(candidate, sizeof candidate, "%s/%s", dir, name);
        if (n < 0 || static_cast<size_t>(n) >= sizeof candidate) continue;
        if (access(candidate, X_OK) == 0) return true;
    }
    return false;
}
