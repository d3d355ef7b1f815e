// The shared private home, plus what the keyboard manager's tests change
// beyond it: the fixture root of the system paths, and PATH (restored
// afterwards).
#ifndef ORVEN_KBD_TESTS_TEMP_HOME_H
#define ORVEN_KBD_TESTS_TEMP_HOME_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/fixtures.h"

namespace kbd {

inline std::optional<std::string> env_value(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

class temp_home {
public:
    temp_home() { std::filesystem::create_directories(config()); }

    const std::string& root() const { return home_.path(); }
    std::string config() const { return home_.file(".config"); }
    std::string data() const { return home_.file(".local/share"); }
    std::string sysroot() const { return home_.file("sysroot"); }

    // Sorted names in a directory.
    static std::vector<std::string> leftovers(const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    testing_support::PrivateHome home_;
    testing_support::ScopedEnv sysroot_{"ORVEN_KBD_TEST_ROOT", home_.file("sysroot")};
    testing_support::ScopedEnv path_{"PATH", env_value("PATH")};
};

}  // namespace kbd

#endif
