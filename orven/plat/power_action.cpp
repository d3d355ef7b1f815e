/*
 * Carries out a named power action by trying systemctl and loginctl first, then the
 * orven-power-ctl helper, then privileged system commands in direct_fallback. The two exported
 * functions differ only in whether the helper step is allowed. A null or unknown action returns 1
 * before any command runs.
 */
#include <string.h>
#include <unistd.h>

#include <initializer_list>

#include "orven/plat/power.h"
#include "orven/plat/run.h"

namespace {

// Deadline for the manager calls, the helper's reboot and poweroff, and the reboot/poweroff
// fallback; suspend and hibernate through the helper or the fallback pass 0, which the runner
// treats as no deadline.
constexpr int kActionTimeoutMs = 15000;

bool known_action(const char* action) {
    // Exact, case-sensitive match only, so "Suspend" or "suspend " counts as unknown.
    for (const char* known : {"suspend", "hibernate", "reboot", "poweroff"})
        if (strcmp(action, known) == 0) return true;
    return false;
}

// Privileged fallbacks when neither systemd nor logind nor the helper did it.
int direct_fallback(const char* action) {
    if (strcmp(action, "suspend") == 0) {
        if (orven_have_cmd("zzz")) {
            const char* argv[] = {"zzz", nullptr};
            return orven_run_priv_timeout(argv, nullptr, 0, 0);
        }
        if (orven_have_cmd("acpiconf")) {
            const char* argv[] = {"acpiconf", "-s", "3", nullptr};
            return orven_run_priv_timeout(argv, nullptr, 0, 0);
        }
        // With neither zzz nor acpiconf, mem is written to the kernel's sleep-state file through a
        // privileged shell; the script text is fixed, so action never reaches the shell.
        const char* argv[] = {"sh", "-c", "printf mem > /sys/power/state", nullptr};
        return orven_run_priv_timeout(argv, nullptr, 0, 0);
    }
    if (strcmp(action, "hibernate") == 0) {
        // Hibernate has only the ZZZ route; 1 here means no way was found, the same result as an
        // unknown action.
        if (!orven_have_cmd("ZZZ")) return 1;
        const char* argv[] = {"ZZZ", nullptr};
        return orven_run_priv_timeout(argv, nullptr, 0, 0);
    }
    // Only reboot and poweroff get here, run by their own names under the privilege prefix.
    const char* argv[] = {action, nullptr};
    return orven_run_priv_timeout(argv, nullptr, 0, kActionTimeoutMs);
}

int power_action_impl(const char* action, bool allow_helper) {
    if (!action || !known_action(action)) return 1;
    // 124: the system may already be going down.
    for (const char* manager : {"systemctl", "loginctl"}) {
        if (!orven_have_cmd(manager)) continue;
        const char* argv[] = {manager, action, nullptr};
        int r = orven_run_cmd_timeout(argv, nullptr, 0, kActionTimeoutMs);
        // Any other nonzero result moves on to loginctl, then to the helper and the fallback.
        if (r == 0 || r == ORVEN_RUN_TIMEOUT) return r;
    }
    // The helper is skipped when running as root; control then goes straight to the direct
    // fallback.
    if (allow_helper && geteuid() != 0 && orven_have_cmd("orven-power-ctl")) {
        bool sleeps = strcmp(action, "suspend") == 0 || strcmp(action, "hibernate") == 0;
        const char* argv[] = {"orven-power-ctl", action, nullptr};
        if (orven_run_priv_timeout(argv, nullptr, 0, sleeps ? 0 : kActionTimeoutMs) == 0) return 0;
    }
    return direct_fallback(action);
}

}  // namespace

extern "C" int orven_power_action(const char* action) { return power_action_impl(action, true); }

extern "C" int orven_power_action_direct(const char* action) { return power_action_impl(action, false); }
