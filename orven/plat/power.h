// Battery, screen backlight, power profile and power actions.
#ifndef ORVEN_PLAT_POWER_H
#define ORVEN_PLAT_POWER_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    bool present;      // a battery was found
    bool ac_online;    // some non-battery supply reports online
    int32_t percent;   // 0..100, -1 when not known
    char status[32];   // the kernel's status text, "Idle" when none, "AC" without battery
    char label[64];    // "57% +CHG", "57% =FULL", "57% ~AC", "57% BAT", the status alone,
                       // "AC Online" or "AC Power"
} orven_battery_info;

// Fills info from /sys/class/power_supply. NULL does nothing.
void orven_read_battery(orven_battery_info* info);

// Current backlight level and maximum, from sysfs, brightnessctl or xrandr.
// source receives "sysfs:<device>", "brightnessctl" or "xrandr:<output>"
// ("xrandr" when nothing was found). False leaves level and max at 100.
bool orven_backlight_get(int* level, int* max, char* source, size_t source_size);

// Sets the backlight to fraction (clamped to 0.05..1.0) through sysfs,
// brightnessctl, or xrandr on the primary output (else the first connected).
bool orven_backlight_set(double fraction);

// The power profile: "eco", "balanced" or "performance". The last choice
// remembered in the runtime directory wins, then powerprofilesctl, then the
// ACPI platform profile. False (with "balanced") when nothing answered.
bool orven_power_profile_get(char* buf, size_t size);

// Remembers the choice ("eco"/"power-saver", "performance", anything else
// balanced) in the runtime directory and applies it through powerprofilesctl
// or the ACPI platform profile. False when neither took effect.
bool orven_power_profile_set(const char* name);

// "suspend", "hibernate", "reboot" or "poweroff" through systemctl, loginctl,
// the privileged helper orven-power-ctl, then the system's own commands.
// 0 on success, the last runner result otherwise, 1 for an unknown action.
int orven_power_action(const char* action);
// As orven_power_action without the privileged helper.
int orven_power_action_direct(const char* action);

#ifdef __cplusplus
}
#endif

#endif
