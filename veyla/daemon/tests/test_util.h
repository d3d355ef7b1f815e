// Helpers shared by the daemon's unit tests beside the suite's fixtures:
// files, waiting, fake commands on PATH, local times.
#ifndef VEYLA_DAEMON_TESTS_TEST_UTIL_H
#define VEYLA_DAEMON_TESTS_TEST_UTIL_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testing/fixtures.h"

namespace veyla::test {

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
    testing_support::TempDir fakes_;
    testing_support::TempDir system_;
    testing_support::ScopedEnv path_;
    testing_support::ScopedEnv fake_dir_;
};

// Local time for the process's time zone as set by the test.
int64_t local_time(int year, int month, int day, int hour, int minute, int second = 0);
void set_time_zone(const char* tz);

}  // namespace veyla::test

#endif
