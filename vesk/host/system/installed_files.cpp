// The installed-files search, for the help text and the module search.
#include "vesk/host/system/installed_files.h"

#include <string>

#include "vesk/archive/appended_archive.h"

namespace vesk {

std::vector<std::filesystem::path> installed_places(std::string_view name) {
    namespace fs = std::filesystem;
    const fs::path rel{std::string(name)};
    std::vector<fs::path> places;
    const std::string exe = self_exe_path();
    if (!exe.empty()) {
        const fs::path dir = fs::path(exe).parent_path();
        places.push_back(dir.parent_path() / "share" / "vesk" / rel);
        places.push_back(dir / rel);
    }
    places.push_back(fs::path("/usr/share/vesk") / rel);
    return places;
}

}  // namespace vesk
