// Helpers shared by the daemon's unit tests: private temporary trees,
// environment changes undone at the end of a test, fake commands on PATH.
#ifndef VEYLA_DAEMON_TESTS_TEST_UTIL_H
#define VEYLA_DAEMON_TESTS_TEST_UTIL_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veyla::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets (or unsets, with nullopt) a variable and restores it on destruction.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

void write_text(const std::string& path, const std::string& text);
std::string read_text(const std::string& path);
bool file_exists(const std::string& path);

// Polls until `done` holds or `seconds` pass.
bool wait_until(const std::function<bool()>& done, double seconds = 10.0);

// A PATH of fake commands (links to the fake tool under the given names)
// followed by a directory with only sh and sleep; VEYLA_FAKE_DIR points at
// the fake directory, where the logs appear.
class FakePath {
public:
    explicit FakePath(const std::vector<std::string>& names);
    const std::string& dir() const { return fakes_.path(); }
    // One entry per run of `name`, each the argument vector.
    std::vector<std::vector<std::string>> runs(const std::string& name) const;
    void set_mode(const std::string& name, const std::string& mode) const;

private:
    TempDir fakes_;
    TempDir system_;
    ScopedEnv path_;
    ScopedEnv fake_dir_;
};

// Local time for the process's time zone as set by the test.
int64_t local_time(int year, int month, int day, int hour, int minute, int second = 0);
void set_time_zone(const char* tz);

}  // namespace veyla::test

#endif
