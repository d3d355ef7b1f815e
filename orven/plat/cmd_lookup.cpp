/*
 * Tells C callers whether a command name resolves through base::find_on_path, with a fixed list of
 * system bin and sbin directories as the default search path.
 */
#include "orven/plat/run.h"

#include <string>

#include "base/path_search.h"

namespace {

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin";

}  // namespace

extern "C" bool orven_have_cmd(const char* name) {
    // A null name counts as absent and is never searched.
    if (!name) return false;
    std::string found;
    return base::find_on_path(name, found, {.regular_file = false, .slash_is_path = true, .default_path = kDefaultPath});
}
