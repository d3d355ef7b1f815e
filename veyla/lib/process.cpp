/*
 * Small process helpers: a login name with fallbacks, a file's modification time read through
 * stat, and identifiers built from a prefix, wall-clock time, the process id and a counter. The
 * counter is the only shared state. It is atomic, so concurrent callers in one process always get
 * different counter values.
 */
#include "veyla/lib/process.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veyla {

namespace {
// Starts at 1, so the first identifier of a process ends in "-1".
std::atomic<unsigned long long> unique_id_counter{1};
}

std::string user_name() {
    const char* user = std::getenv("USER");
    if (user && *user) return user;
    // getpwuid returns static storage; the name is copied into the returned string before any
    // later call can overwrite it.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    return "user";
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
    // Cutting the prefix to 24 bytes bounds the longest result at 24+1+20+1+6+1+11+1+20 = 85
    // characters, which fits buf with its terminator.
    const int cut = static_cast<int>(prefix.size() < 24 ? prefix.size() : 24);
    // Nanoseconds divided by 1000 give at most six digits, zero-padded: 123456789 ns is written as
    // "123456".
    std::snprintf(buf, sizeof buf, "%.*s-%lld-%06ld-%d-%llu", cut, prefix.data(),
                  static_cast<long long>(ts.tv_sec), static_cast<long>(ts.tv_nsec / 1000),
                  static_cast<int>(getpid()), n);
    return buf;
}

}  // namespace veyla
