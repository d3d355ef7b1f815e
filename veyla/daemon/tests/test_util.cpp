/*
 * Implements the test helpers: plain file reads and writes, polling with a deadline, local times
 * and FakePath. FakePath puts a directory of links to the fake command on PATH, ahead of a
 * directory holding only sh and sleep. Each fake run is read back from <name>.log in the fake
 * directory, with records split by 0x1e and arguments by 0x1f, and a <name>.mode file there sets
 * the fake's mode.
 */
#include "veyla/daemon/tests/test_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "veyla/lib/date.h"
#include "veyla/lib/text.h"

namespace veyla::test {

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A missing file yields an empty string, which runs relies on before anything has been logged.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool wait_until(const std::function<bool()>& done, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // done is checked before the deadline, so it runs at least once and a condition that already
    // holds returns at once; otherwise the loop polls every 10 ms.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

namespace {

std::string system_dir_path_for(const testing_support::TempDir& d) {
    // Each tool is linked from the first of /usr/bin and /bin that has it; a tool found in neither
    // place is left out.
    for (const char* tool : {"sh", "sleep"}) {
        for (const char* dir : {"/usr/bin/", "/bin/"}) {
            std::string target = std::string(dir) + tool;
            if (access(target.c_str(), X_OK) == 0) {
                std::filesystem::create_symlink(target, d.file(tool));
                break;
            }
        }
    }
    return d.path();
}

}  // namespace

FakePath::FakePath(const std::vector<std::string>& names)
    : path_("PATH", std::nullopt), fake_dir_("VEYLA_FAKE_DIR", std::nullopt) {
    for (const std::string& name : names) std::filesystem::create_symlink(VEYLA_FAKE_CMD, fakes_.file(name));
    setenv("PATH", (fakes_.path() + ":" + system_dir_path_for(system_)).c_str(), 1);
    setenv("VEYLA_FAKE_DIR", fakes_.path().c_str(), 1);
}

std::vector<std::vector<std::string>> FakePath::runs(const std::string& name) const {
    std::vector<std::vector<std::string>> out;
    for (std::string& record : split_fields(read_text(fakes_.file(name + ".log")), '\x1e')) {
        // A newline at the start of a record is dropped, and empty records, such as the one after
        // the last separator, are skipped.
        if (!record.empty() && record[0] == '\n') record.erase(0, 1);
        if (!record.empty()) out.push_back(split_fields(record, '\x1f'));
    }
    return out;
}

void FakePath::set_mode(const std::string& name, const std::string& mode) const {
    write_text(fakes_.file(name + ".mode"), mode + "\n");
}

int64_t local_time(int year, int month, int day, int hour, int minute, int second) {
    return local_mktime(year, month, day, hour, minute, second);
}

void set_time_zone(const char* tz) {
    setenv("TZ", tz, 1);
    // tzset makes the C library reread TZ at once.
    tzset();
}

}  // namespace veyla::test
