// A private HOME and XDG tree for one test, removed afterwards; the
// environment variables are restored on destruction.
#ifndef ORVEN_KBD_TESTS_TEMP_HOME_H
#define ORVEN_KBD_TESTS_TEMP_HOME_H

#include <stdlib.h>

#include <algorithm>
#include <initializer_list>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kbd {

class temp_home {
public:
    temp_home() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orven-kbd-test-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(config());
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "ORVEN_KBD_TEST_ROOT", "PATH"}) {
            const char* value = ::getenv(name);
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        ::setenv("HOME", root_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        ::setenv("ORVEN_KBD_TEST_ROOT", (root_ + "/sysroot").c_str(), 1);
    }
    ~temp_home() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    temp_home(const temp_home&) = delete;
    temp_home& operator=(const temp_home&) = delete;

    const std::string& root() const { return root_; }
    std::string config() const { return root_ + "/config"; }

    // Sorted names in a directory.
    std::vector<std::string> leftovers(const std::string& dir) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace kbd

#endif
