/*
 * Reads and sets screen brightness from the first of three sources that works: a writable
 * backlight device under sysfs, then brightnessctl, then xrandr's software brightness on the
 * primary or first output. The getter reports level, maximum and a source text ("sysfs:<device>",
 * "brightnessctl" or "xrandr:<output>"). The setter takes a fraction of full brightness and
 * applies it through whichever source accepts it.
 */
#include <math.h>
#include <stdio.h>
#include <unistd.h>

#include <vector>

#include "base/text.h"
#include "orven/plat/internal/files.h"
#include "orven/plat/internal/parse.h"
#include "orven/plat/internal/sysroot.h"
#include "orven/plat/power.h"
#include "orven/plat/run.h"

namespace {

using orven_plat::XrandrOutputs;

bool backlight_path(char* buf, size_t size, const char* device, const char* file) {
    return orven_plat::sys_path(buf, size, "/sys/class/backlight/%s/%s", device, file);
}

// max_brightness of a backlight device, 0 when unusable.
long backlight_max(const char* device) {
    char path[512], line[64];
    long max;
    // Any read or parse failure, or a maximum below 1, gives 0, which callers treat as an unusable
    // device.
    if (!backlight_path(path, sizeof path, device, "max_brightness") || orven_plat::read_line(path, line, sizeof line) != 0 ||
        !orven_plat::parse_int(line, &max) || max < 1)
        return 0;
    return max;
}

bool run_number(const char* const* argv, int timeout_ms, long* value) {
    char out[64];
    // True only when the command returns 0 and its output parses as an integer.
    return orven_run_cmd_timeout(argv, out, sizeof out, timeout_ms) == 0 && orven_plat::parse_int(out, value);
}

bool xrandr_outputs(XrandrOutputs* outs) {
    // Every mode of every output takes three lines in --verbose: the
    // primary is often far beyond the first few kilobytes.
    std::vector<char> out(65536);
    const char* argv[] = {"xrandr", "--verbose", nullptr};
    // A failed or timed-out run returns false and leaves outs unchanged.
    if (orven_run_cmd_timeout(argv, out.data(), out.size(), 900) != 0) return false;
    *outs = orven_plat::parse_xrandr_verbose(out.data());
    // Without a first output there is no name to report or to pass to --output.
    return outs->has_first;
}

}  // namespace

extern "C" bool orven_backlight_get(int* level, int* max, char* source, size_t source_size) {
    // Defaults are set first, so the outputs hold 100, 100 and "xrandr" even when the call returns
    // false.
    if (level) *level = 100;
    if (max) *max = 100;
    if (source && source_size) base::copy_bounded(source, source_size, "xrandr");

    char dir[512];
    if (orven_plat::sys_path(dir, sizeof dir, "/sys/class/backlight")) {
        for (const std::string& device : orven_plat::list_dir(dir)) {
            long dev_max = backlight_max(device.c_str());
            char path[512], line[64];
            long dev_level;
            // A device counts only if its brightness file is writable by this process and reads as
            // a number; the first such device in list order wins.
            if (dev_max < 1 || !backlight_path(path, sizeof path, device.c_str(), "brightness") ||
                access(path, W_OK) != 0 || orven_plat::read_line(path, line, sizeof line) != 0 ||
                !orven_plat::parse_int(line, &dev_level))
                continue;
            if (level) *level = static_cast<int>(dev_level);
            if (max) *max = static_cast<int>(dev_max);
            if (source && source_size) snprintf(source, source_size, "sysfs:%s", device.c_str());
            return true;
        }
    }

    if (orven_have_cmd("brightnessctl")) {
        const char* get_argv[] = {"brightnessctl", "get", nullptr};
        const char* max_argv[] = {"brightnessctl", "max", nullptr};
        long cur, top;
        // Both numbers must read and the maximum must be positive, or the call falls through to
        // xrandr.
        if (run_number(get_argv, 500, &cur) && run_number(max_argv, 500, &top) && top > 0) {
            if (level) *level = static_cast<int>(cur);
            if (max) *max = static_cast<int>(top);
            if (source && source_size) base::copy_bounded(source, source_size, "brightnessctl");
            return true;
        }
    }

    XrandrOutputs outs;
    if (!xrandr_outputs(&outs)) return false;
    // A primary that shows its brightness answers; else the first output.
    bool primary = outs.has_primary && outs.primary_has_brightness;
    const char* name = primary ? outs.primary : outs.first;
    double brightness = primary ? outs.primary_brightness : outs.first_brightness;
    // The negated test also catches NaN. Brightness is kept in 0.1..1.0 and rounded, so 0.756
    // gives 76 of 100.
    if (!(brightness >= 0.1)) brightness = 0.1;
    if (brightness > 1.0) brightness = 1.0;
    if (level) *level = static_cast<int>(brightness * 100 + 0.5);
    if (max) *max = 100;
    if (source && source_size) snprintf(source, source_size, "xrandr:%s", name);
    return true;
}

extern "C" bool orven_backlight_set(double fraction) {
    // The negated test also maps NaN to 0.05, so the screen is never set fully dark.
    if (!(fraction >= 0.05)) fraction = 0.05;
    if (fraction > 1.0) fraction = 1.0;

    char dir[512];
    if (orven_plat::sys_path(dir, sizeof dir, "/sys/class/backlight")) {
        for (const std::string& device : orven_plat::list_dir(dir)) {
            long dev_max = backlight_max(device.c_str());
            if (dev_max < 1) continue;
            // For example, max 937 at 0.5 gives lround(468.5) = 469, and the result stays within
            // 1..max.
            long value = lround(static_cast<double>(dev_max) * fraction);
            if (value < 1) value = 1;
            if (value > dev_max) value = dev_max;
            char path[512], text[32];
            snprintf(text, sizeof text, "%ld\n", value);
            // A failed write moves on to the next device before falling back to brightnessctl.
            if (backlight_path(path, sizeof path, device.c_str(), "brightness") &&
                orven_plat::write_existing(path, text))
                return true;
        }
    }

    if (orven_have_cmd("brightnessctl")) {
        char pct[16];
        // brightnessctl gets a rounded percentage; for example, 0.456 gives "46%".
        snprintf(pct, sizeof pct, "%ld%%", lround(fraction * 100));
        const char* argv[] = {"brightnessctl", "-q", "set", pct, nullptr};
        if (orven_run_cmd_timeout(argv, nullptr, 0, 800) == 0) return true;
    }

    XrandrOutputs outs;
    if (!xrandr_outputs(&outs)) return false;
    char value[16];
    snprintf(value, sizeof value, "%.2f", fraction);
    // Unlike the getter, this picks the primary whenever one exists, whether or not it showed a
    // brightness.
    const char* argv[] = {"xrandr", "--output", outs.has_primary ? outs.primary : outs.first, "--brightness", value,
                          nullptr};
    return orven_run_cmd_timeout(argv, nullptr, 0, 900) == 0;
}
