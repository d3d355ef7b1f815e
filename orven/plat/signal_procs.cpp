/*
 * Signals the real user's processes by name: ps lists pid and command for that uid, ps_line_target
 * parses each line, and each matching pid gets the signal.
 */
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "orven/plat/internal/proc.h"
#include "orven/plat/run.h"

namespace orven_plat {

// Returns the pid a ps line names when its command, whole or after its last slash, equals one of
// names; 0 for a line not starting with digits, pid 0 or 1, the caller, or no match. Example: "
// 4242 /usr/bin/bar" matches "bar" by its base and "/usr/bin/bar" whole, giving 4242.
pid_t ps_line_target(const char* line, size_t len, const char* const* names, int count, pid_t self) {
    const char* p = line;
    const char* end = line + len;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p >= end || *p < '0' || *p > '9') return 0;
    long long pid = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        pid = pid * 10 + (*p - '0');
        // Checked on each digit so the accumulator cannot overflow; a pid above INT_MAX gives no
        // target.
        if (pid > INT_MAX) return 0;
        ++p;
    }
    if (pid <= 1 || pid == self) return 0;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    const char* name_end = end;
    while (name_end > p && (name_end[-1] == ' ' || name_end[-1] == '\r')) --name_end;
    size_t name_len = static_cast<size_t>(name_end - p);
    if (name_len == 0) return 0;
    const char* base = p;
    for (const char* q = p; q < name_end; ++q)
        if (*q == '/') base = q + 1;
    size_t base_len = static_cast<size_t>(name_end - base);
    for (int i = 0; i < count; ++i) {
        const char* want = names[i];
        if (!want) continue;
        size_t want_len = strlen(want);
        if ((want_len == base_len && memcmp(want, base, base_len) == 0) ||
            (want_len == name_len && memcmp(want, p, name_len) == 0))
            return static_cast<pid_t>(pid);
    }
    return 0;
}

}  // namespace orven_plat

extern "C" void orven_signal_procs(const char* const* names, int count, int sig) {
    if (!names || count <= 0) return;
    char uid[16];
    snprintf(uid, sizeof uid, "%u", static_cast<unsigned>(getuid()));
    const char* argv[] = {"ps", "-u", uid, "-o", "pid=,comm=", nullptr};
    char out[8192];
    // A failed or timed-out ps, or empty output, signals nothing; only what fits in out is parsed.
    if (orven_run_cmd_timeout(argv, out, sizeof out, 800) != 0 || !out[0]) return;
    pid_t self = getpid();
    for (const char* line = out; *line;) {
        const char* nl = strchr(line, '\n');
        size_t len = nl ? static_cast<size_t>(nl - line) : strlen(line);
        pid_t target = orven_plat::ps_line_target(line, len, names, count, self);
        if (target > 0) kill(target, sig);
        // A last line without a newline ends the loop after it is handled.
        if (!nl) break;
        line = nl + 1;
    }
}
