#include "veyla/lib/process.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/process.h"

namespace veyla {

namespace {
std::atomic<unsigned long long> unique_id_counter{1};
}

std::string home_dir() {
    const char* home = std::getenv("HOME");
    return (home && *home) ? std::string(home) : std::string("/tmp");
}

std::string user_name() {
    const char* user = std::getenv("USER");
    if (user && *user) return user;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    return "user";
}

std::string exe_dir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    const std::string target(buf, static_cast<std::size_t>(n));
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) return std::string();
    if (slash == 0) return "/";
    return target.substr(0, slash);
}

bool file_mtime(const std::string& path, int64_t& seconds, long& nanoseconds) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        seconds = 0;
        nanoseconds = 0;
        return false;
    }
    seconds = st.st_mtim.tv_sec;
    nanoseconds = st.st_mtim.tv_nsec;
    return true;
}

std::string make_unique_id(std::string_view prefix) {
    const unsigned long long n = unique_id_counter.fetch_add(1, std::memory_order_relaxed);
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    char buf[96];
    const int cut = static_cast<int>(prefix.size() < 24 ? prefix.size() : 24);
    std::snprintf(buf, sizeof buf, "%.*s-%lld-%06ld-%d-%llu", cut, prefix.data(),
                  static_cast<long long>(ts.tv_sec), static_cast<long>(ts.tv_nsec / 1000),
                  static_cast<int>(getpid()), n);
    return buf;
}

void redirect_std_to_dev_null() {
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd < 0) return;
    for (int target = 0; target <= 2; ++target) dup2(null_fd, target);
    if (null_fd > 2) close(null_fd);
}

bool spawn_detached(const std::vector<std::string>& argv) {
    return base::spawn_detached(argv);
}

ForkSide fork_detached() {
    const pid_t child = fork();
    if (child < 0) return ForkSide::failed;
    if (child == 0) {
        setsid();
        if (fork() != 0) _exit(0);
        redirect_std_to_dev_null();
        return ForkSide::detached;
    }
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return ForkSide::caller;
}

}  // namespace veyla
