/*
 * Reads and sets the power profile across three stores that name the same choice differently; each
 * Profile row maps the library's name to the daemon's and the ACPI file's. get prefers the
 * remembered file, then powerprofilesctl, then the ACPI file, translating the last two back to
 * eco, balanced or performance. set writes the remembered file first, then tries powerprofilesctl
 * and the ACPI file in turn, using a privileged shell when the ACPI file exists but is not
 * writable.
 */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "base/text.h"
#include "orven/plat/internal/dirs.h"
#include "orven/plat/internal/files.h"
#include "orven/plat/internal/sysroot.h"
#include "orven/plat/power.h"
#include "orven/plat/run.h"

namespace {

struct Profile {
    const char* name;    // the library's own
    const char* daemon;  // power-profiles-daemon
    const char* acpi;    // /sys/firmware/acpi/platform_profile
};

constexpr Profile kEco{"eco", "power-saver", "low-power"};
constexpr Profile kBalanced{"balanced", "balanced", "balanced"};
constexpr Profile kPerformance{"performance", "performance", "performance"};

// The privileged write gets the value as a positional parameter, never
// inside the script text.
constexpr const char* kPrivWriteScript = "printf '%s\\n' \"$1\" > /sys/firmware/acpi/platform_profile";

bool remembered_path(char* buf, size_t size) { return orven_plat::runtime_file_path("power-profile", buf, size); }

// sys_path prepends the root set by set_sys_root_for_tests, which is empty unless set.
bool platform_profile_path(char* buf, size_t size) {
    return orven_plat::sys_path(buf, size, "/sys/firmware/acpi/platform_profile");
}

}  // namespace

extern "C" bool orven_power_profile_get(char* buf, size_t size) {
    if (!buf || size == 0) return false;
    // buf holds balanced from the start, so every false return still leaves it filled.
    base::copy_bounded(buf, size, "balanced");

    char path[576], line[64];
    // The remembered line is returned as read, not checked against the three names; an empty first
    // line falls through to the next source.
    if (remembered_path(path, sizeof path) && orven_plat::read_line(path, line, sizeof line) == 0 && line[0]) {
        base::copy_bounded(buf, size, line);
        return true;
    }

    if (orven_have_cmd("powerprofilesctl")) {
        const char* argv[] = {"powerprofilesctl", "get", nullptr};
        char out[64];
        if (orven_run_cmd_timeout(argv, out, sizeof out, 600) == 0 && out[0]) {
            // Matched by substring: power-saver gives eco, performance gives performance, any
            // other reply, including an unknown profile name, gives balanced.
            const char* name = strstr(out, "power-saver")   ? kEco.name
                               : strstr(out, "performance") ? kPerformance.name
                                                            : kBalanced.name;
            base::copy_bounded(buf, size, name);
            return true;
        }
    }

    char sys[512];
    // A path that does not fit or a file that cannot be read returns false with buf still
    // balanced.
    if (!platform_profile_path(sys, sizeof sys) || orven_plat::read_line(sys, line, sizeof line) != 0) return false;
    const char* name = strcmp(line, "low-power") == 0     ? kEco.name
                       : strcmp(line, "performance") == 0 ? kPerformance.name
                                                          : kBalanced.name;
    base::copy_bounded(buf, size, name);
    return true;
}

extern "C" bool orven_power_profile_set(const char* name) {
    if (!name) return false;
    // Example: "power-saver" picks kEco, so the daemon gets power-saver and the ACPI file
    // low-power; "Eco" or "" fall to kBalanced.
    const Profile& profile = (strcmp(name, "eco") == 0 || strcmp(name, "power-saver") == 0) ? kEco
                             : strcmp(name, "performance") == 0                         ? kPerformance
                                                                                        : kBalanced;
    char path[576];
    if (remembered_path(path, sizeof path)) {
        char line[32];
        snprintf(line, sizeof line, "%s\n", profile.name);
        // The write's result is ignored: the return value reports only whether a backend took the
        // profile.
        orven_plat::write_file(path, line);
    }

    if (orven_have_cmd("powerprofilesctl")) {
        const char* argv[] = {"powerprofilesctl", "set", profile.daemon, nullptr};
        if (orven_run_cmd_timeout(argv, nullptr, 0, 1200) == 0) return true;
    }

    char sys[512];
    if (!platform_profile_path(sys, sizeof sys)) return false;
    // write_existing fails rather than create the file when it is missing.
    if (access(sys, W_OK) == 0) return orven_plat::write_existing(sys, profile.acpi);
    if (access(sys, F_OK) == 0) {
        // The trailing "sh" becomes $0 and profile.acpi becomes $1 for kPrivWriteScript.
        const char* argv[] = {"sh", "-c", kPrivWriteScript, "sh", profile.acpi, nullptr};
        return orven_run_priv_timeout(argv, nullptr, 0, 1500) == 0;
    }
    // Nothing took effect: only the remembered choice changed.
    return false;
}
