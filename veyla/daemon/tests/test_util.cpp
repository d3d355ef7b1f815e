#include "veyla/daemon/tests/test_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "veyla/lib/date.h"
#include "veyla/lib/text.h"

namespace veyla::test {

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "veylad-test-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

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
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

namespace {

std::string system_dir_path_for(const TempDir& d) {
    for (const char* tool : {"sh", "sleep"}) {
        for (const char* dir : {"/usr/bin/", "/bin/"}) {
            std::string target = std::string(dir) + tool;
            if (access(target.c_str(), X_OK) == 0) {
                std::filesystem::create_symlink(target, d / tool);
                break;
            }
        }
    }
    return d.path();
}

}  // namespace

FakePath::FakePath(const std::vector<std::string>& names)
    : path_("PATH", std::nullopt), fake_dir_("VEYLA_FAKE_DIR", std::nullopt) {
    for (const std::string& name : names) std::filesystem::create_symlink(VEYLA_FAKE_CMD, fakes_ / name);
    setenv("PATH", (fakes_.path() + ":" + system_dir_path_for(system_)).c_str(), 1);
    setenv("VEYLA_FAKE_DIR", fakes_.path().c_str(), 1);
}

std::vector<std::vector<std::string>> FakePath::runs(const std::string& name) const {
    std::vector<std::vector<std::string>> out;
    for (std::string& record : split_fields(read_text(fakes_ / (name + ".log")), '\x1e')) {
        if (!record.empty() && record[0] == '\n') record.erase(0, 1);
        if (!record.empty()) out.push_back(split_fields(record, '\x1f'));
    }
    return out;
}

void FakePath::set_mode(const std::string& name, const std::string& mode) const {
    write_text(fakes_ / (name + ".mode"), mode + "\n");
}

int64_t local_time(int year, int month, int day, int hour, int minute, int second) {
    return local_mktime(year, month, day, hour, minute, second);
}

void set_time_zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
}

}  // namespace veyla::test
