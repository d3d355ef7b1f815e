/*
 * Fills orven_battery_info from /sys/class/power_supply. The first entry of type "Battery" gives
 * capacity and status, and any other entry whose "online" reads 1 marks AC power. Fields start at
 * mains-only defaults, so a missing directory or no battery leaves them describing AC. With a
 * battery, the label joins the percent and a charge tag, for example "85% +CHG".
 */
#include <stdio.h>
#include <string.h>

#include "base/text.h"
#include "orven/plat/internal/files.h"
#include "orven/plat/internal/parse.h"
#include "orven/plat/internal/sysroot.h"
#include "orven/plat/power.h"

namespace {

// The first line of /sys/class/power_supply/<entry>/<file>.
bool supply_line(const char* entry, const char* file, char* buf, size_t size) {
    char path[512];
    return orven_plat::sys_path(path, sizeof path, "/sys/class/power_supply/%s/%s", entry, file) &&
           orven_plat::read_line(path, buf, size) == 0;
}

// Charging and Full win over AC; for example, "Discharging" with AC online gives "~AC".
const char* label_tag(const char* status, bool ac_online) {
    if (strcmp(status, "Charging") == 0) return "+CHG";
    if (strcmp(status, "Full") == 0) return "=FULL";
    if (ac_online) return "~AC";
    return "BAT";
}

}  // namespace

extern "C" void orven_read_battery(orven_battery_info* info) {
    if (!info) return;
    info->present = false;
    info->ac_online = false;
    // -1 marks an unknown percent, which later selects the status-only label.
    info->percent = -1;
    base::copy_bounded(info->status, sizeof info->status, "AC");
    base::copy_bounded(info->label, sizeof info->label, "AC Power");

    char dir[512];
    if (!orven_plat::sys_path(dir, sizeof dir, "/sys/class/power_supply")) return;
    bool battery = false;
    char status[32] = "";
    for (const std::string& entry : orven_plat::list_dir(dir)) {
        char type[64];
        if (!supply_line(entry.c_str(), "type", type, sizeof type)) continue;
        if (strcmp(type, "Battery") == 0) {
            // Only the first battery in list order is read, and later ones are skipped.
            if (battery) continue;
            battery = true;
            char line[64];
            long capacity;
            if (supply_line(entry.c_str(), "capacity", line, sizeof line) && orven_plat::parse_int(line, &capacity))
                info->percent = static_cast<int32_t>(capacity < 0 ? 0 : capacity > 100 ? 100 : capacity);
            // An unreadable status is emptied so it becomes "Idle" below.
            if (!supply_line(entry.c_str(), "status", status, sizeof status)) status[0] = '\0';
        } else {
            char line[64];
            long online;
            if (supply_line(entry.c_str(), "online", line, sizeof line) && orven_plat::parse_int(line, &online) &&
                online == 1)
                info->ac_online = true;
        }
    }
    if (!battery) {
        if (info->ac_online) base::copy_bounded(info->label, sizeof info->label, "AC Online");
        return;
    }
    info->present = true;
    base::copy_bounded(info->status, sizeof info->status, status[0] ? status : "Idle");
    if (info->percent >= 0)
        snprintf(info->label, sizeof info->label, "%d%% %s", info->percent, label_tag(info->status, info->ac_online));
    else
        base::copy_bounded(info->label, sizeof info->label, info->status);
}
