/*
 * Tests for the battery, backlight, power-profile and power-action code. The readers see sysfs
 * trees written through sys_file. Outside tools are fake programs on PATH that record each command
 * line in calls() and reply from recorded text, so tests check both results and the exact commands
 * in order. Backlight is tried through sysfs, then brightnessctl, then xrandr. Profiles and
 * actions try a daemon or systemctl first and fall back to direct writes and sudo once
 * run_unprivileged drops privileges.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "orven/plat/internal/parse.h"
#include "orven/plat/power.h"
#include "orven/plat/run.h"
#include "orven/plat/tests/test_env.h"

using plat_test::read_text;
using plat_test::recorded;
using plat_test::reply_file;
using plat_test::reply_text;

namespace {

class PowerTest : public plat_test::PlatTest {
protected:
    // Writes each named file of one power_supply entry in the test sysfs.
    void supply(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
        for (const auto& [file, text] : files) sys_file("/sys/class/power_supply/" + name + "/" + file, text);
    }
    void backlight(const std::string& name, const std::string& max, const std::string& level) {
        sys_file("/sys/class/backlight/" + name + "/max_brightness", max);
        sys_file("/sys/class/backlight/" + name + "/brightness", level);
    }
    // Reads the file in which orven_power_profile_set stores the chosen profile.
    std::string remembered() const { return read_text(runtime() + "/orven/power-profile"); }
};

// ------------------------------------------------------------------ battery

TEST_F(PowerTest, BatteryLabels) {
    // Labels read "<percent>% <tag>", with the tag chosen by status. A capacity of 140 clamps to
    // 100. A missing or empty capacity gives percent -1 and the bare status as label. A missing
    // status file reads as Idle.
    struct Case {
        const char* status;  // nullptr: no status file
        const char* capacity;
        const char* ac;
        const char* label;
        const char* expect_status;
        int percent;
    } cases[] = {
        {"Charging\n", "57\n", "1\n", "57% +CHG", "Charging", 57},
        {"Discharging\n", "57\n", "0\n", "57% BAT", "Discharging", 57},
        {"Not charging\n", "57\n", "1\n", "57% ~AC", "Not charging", 57},
        {"Full\n", "100\n", "1\n", "100% =FULL", "Full", 100},
        {"Discharging\n", "140\n", "0\n", "100% BAT", "Discharging", 100},
        {"Discharging\n", nullptr, "0\n", "Discharging", "Discharging", -1},
        {nullptr, "80\n", "0\n", "80% BAT", "Idle", 80},
        {"Charging\n", "\n", "1\n", "Charging", "Charging", -1},
    };
    for (const Case& c : cases) {
        // Clears the whole test /sys so files from one case cannot leak into the next.
        std::filesystem::remove_all(sys("/sys"));
        supply("AC", {{"type", "Mains\n"}, {"online", c.ac}});
        supply("BAT0", {{"type", "Battery\n"}});
        if (c.status) supply("BAT0", {{"status", c.status}});
        if (c.capacity) supply("BAT0", {{"capacity", c.capacity}});
        orven_battery_info info;
        orven_read_battery(&info);
        EXPECT_TRUE(info.present) << c.label;
        EXPECT_STREQ(info.label, c.label);
        EXPECT_STREQ(info.status, c.expect_status);
        EXPECT_EQ(info.percent, c.percent) << c.label;
        EXPECT_EQ(info.ac_online, std::string(c.ac) == "1\n") << c.label;
    }
}

// Only BAT0 is read, not BAT1. The hidden Mains entry's online value is ignored, so ac_online
// stays false. A null info pointer is accepted.
TEST_F(PowerTest, BatteryFirstOnlyAndHiddenEntries) {
    supply(".hidden", {{"type", "Mains\n"}, {"online", "1\n"}});
    supply("BAT0", {{"type", "Battery\n"}, {"capacity", "20\n"}, {"status", "Discharging\n"}});
    supply("BAT1", {{"type", "Battery\n"}, {"capacity", "90\n"}, {"status", "Charging\n"}});
    supply("ucsi-source", {{"type", "USB\n"}});  // no online file: skipped
    orven_battery_info info;
    orven_read_battery(&info);
    EXPECT_STREQ(info.label, "20% BAT");
    EXPECT_FALSE(info.ac_online);
    orven_read_battery(nullptr);
}

TEST_F(PowerTest, NoBattery) {
    orven_battery_info info;
    // With no power_supply tree, the record falls back to these defaults, and an online Mains
    // entry changes the label to "AC Online".
    orven_read_battery(&info);  // no power_supply directory at all
    EXPECT_FALSE(info.present);
    EXPECT_FALSE(info.ac_online);
    EXPECT_EQ(info.percent, -1);
    EXPECT_STREQ(info.status, "AC");
    EXPECT_STREQ(info.label, "AC Power");

    supply("AC", {{"type", "Mains\n"}, {"online", "1\n"}});
    orven_read_battery(&info);
    EXPECT_FALSE(info.present);
    EXPECT_TRUE(info.ac_online);
    EXPECT_STREQ(info.status, "AC");
    EXPECT_STREQ(info.label, "AC Online");
}

// ---------------------------------------------------------------- backlight

TEST_F(PowerTest, BacklightFromSysfs) {
    backlight("intel_backlight", "937\n", "400\n");
    // brightnessctl exists but is never run while sysfs gives a usable value.
    fake("brightnessctl", {});
    int level = 0, max = 0;
    char source[64];
    EXPECT_TRUE(orven_backlight_get(&level, &max, source, sizeof source));
    EXPECT_EQ(level, 400);
    EXPECT_EQ(max, 937);
    EXPECT_STREQ(source, "sysfs:intel_backlight");
    EXPECT_TRUE(calls().empty());
    // Null outputs are allowed; the call still reports that a backlight exists.
    EXPECT_TRUE(orven_backlight_get(nullptr, nullptr, nullptr, 0));
}

TEST_F(PowerTest, BacklightSetOnSysfs) {
    backlight("intel_backlight", "937\n", "400\n");
    struct Case {
        double fraction;
        const char* written;
    } cases[] = {{0.01, "47\n"}, {2.0, "937\n"}, {0.5, "469\n"}, {-1.0, "47\n"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(orven_backlight_set(c.fraction));
        EXPECT_EQ(read_text(sys("/sys/class/backlight/intel_backlight/brightness")), c.written) << c.fraction;
    }
    // With a maximum of 3, a small fraction still writes at least 1. Removing intel_backlight
    // leaves tiny as the only device.
    backlight("tiny", "3\n", "1\n");
    std::filesystem::remove_all(sys("/sys/class/backlight/intel_backlight"));
    EXPECT_TRUE(orven_backlight_set(0.01));
    EXPECT_EQ(read_text(sys("/sys/class/backlight/tiny/brightness")), "1\n");  // at least 1
}

TEST_F(PowerTest, BacklightThroughBrightnessctl) {
    // A maximum of 0 makes sysfs unusable, so brightnessctl answers. Setting passes the fraction
    // as a percentage.
    backlight("broken", "0\n", "5\n");  // unusable maximum
    fake("brightnessctl", {reply_file("get", "brightnessctl-get.txt"), reply_file("max", "brightnessctl-max.txt"),
                           reply_text("-q set 50%", "")},
         1);
    int level = 0, max = 0;
    char source[64];
    EXPECT_TRUE(orven_backlight_get(&level, &max, source, sizeof source));
    EXPECT_EQ(level, 468);
    EXPECT_EQ(max, 937);
    EXPECT_STREQ(source, "brightnessctl");
    clear_calls();
    EXPECT_TRUE(orven_backlight_set(0.5));
    EXPECT_EQ(calls(), std::vector<std::string>{"brightnessctl -q set 50%"});
}

TEST_F(PowerTest, BacklightThroughXrandrPrimary) {
    // The primary output's brightness 0.65 reads as 65 of 100. Setting runs --verbose again to
    // find the output, then writes two decimals.
    fake("xrandr", {reply_file("--verbose", "xrandr-verbose-two-outputs.txt"),
                    reply_text("--output HDMI-1 --brightness 0.40", "")});
    int level = 0, max = 0;
    char source[64];
    EXPECT_TRUE(orven_backlight_get(&level, &max, source, sizeof source));
    EXPECT_EQ(level, 65);
    EXPECT_EQ(max, 100);
    EXPECT_STREQ(source, "xrandr:HDMI-1");
    clear_calls();
    // The primary output, not the first connected one.
    EXPECT_TRUE(orven_backlight_set(0.4));
    EXPECT_EQ(calls(), (std::vector<std::string>{"xrandr --verbose", "xrandr --output HDMI-1 --brightness 0.40"}));
}

TEST_F(PowerTest, BacklightXrandrWithoutPrimary) {
    // With no primary output, the first connected one, eDP-1, is used. A null max pointer is
    // accepted.
    fake("xrandr", {reply_file("--verbose", "xrandr-verbose-no-primary.txt")}, 0);
    char source[64];
    int level = 0;
    EXPECT_TRUE(orven_backlight_get(&level, nullptr, source, sizeof source));
    EXPECT_EQ(level, 80);
    EXPECT_STREQ(source, "xrandr:eDP-1");
    clear_calls();
    EXPECT_TRUE(orven_backlight_set(1.0));
    EXPECT_EQ(calls().back(), "xrandr --output eDP-1 --brightness 1.00");
}

TEST_F(PowerTest, BacklightFallsBackFromFailingBrightnessctl) {
    // brightnessctl exits 1 on every call, so both reading and setting move on to xrandr.
    fake("brightnessctl", {}, 1);
    fake("xrandr", {reply_file("--verbose", "xrandr-verbose-two-outputs.txt")}, 0);
    char source[64];
    EXPECT_TRUE(orven_backlight_get(nullptr, nullptr, source, sizeof source));
    EXPECT_STREQ(source, "xrandr:HDMI-1");
    EXPECT_TRUE(orven_backlight_set(0.3));
    EXPECT_EQ(calls().back(), "xrandr --output HDMI-1 --brightness 0.30");
}

TEST_F(PowerTest, NoBacklightAtAll) {
    int level = 0, max = 0;
    char source[64];
    // With no backend at all, reading fails but still fills 100 of 100 and source "xrandr". xrandr
    // output with no connected output fails too.
    EXPECT_FALSE(orven_backlight_get(&level, &max, source, sizeof source));
    EXPECT_EQ(level, 100);
    EXPECT_EQ(max, 100);
    EXPECT_STREQ(source, "xrandr");
    EXPECT_FALSE(orven_backlight_set(0.5));
    fake("xrandr", {reply_text("--verbose", "Screen 0: minimum 8 x 8, current 1024 x 768\n")}, 1);
    EXPECT_FALSE(orven_backlight_get(&level, &max, source, sizeof source));
    EXPECT_FALSE(orven_backlight_set(0.5));
}

TEST(XrandrParse, Outputs) {
    using orven_plat::parse_xrandr_verbose;
    auto two = parse_xrandr_verbose(read_text(recorded("xrandr-verbose-two-outputs.txt")).c_str());
    EXPECT_STREQ(two.first, "eDP-1");
    EXPECT_DOUBLE_EQ(two.first_brightness, 0.80);
    ASSERT_TRUE(two.has_primary);
    EXPECT_STREQ(two.primary, "HDMI-1");
    EXPECT_TRUE(two.primary_has_brightness);
    EXPECT_DOUBLE_EQ(two.primary_brightness, 0.65);

    // A switched-off primary shows no brightness: reading falls back to the
    // first output, setting still goes to the primary.
    auto off = parse_xrandr_verbose(read_text(recorded("xrandr-verbose-primary-off.txt")).c_str());
    EXPECT_STREQ(off.first, "eDP-1");
    EXPECT_DOUBLE_EQ(off.first_brightness, 0.70);
    EXPECT_TRUE(off.has_primary);
    EXPECT_FALSE(off.primary_has_brightness);

    // A disconnected output is never taken as the first one, even with a Brightness line.
    auto none = parse_xrandr_verbose("Screen 0: x\nDP-1 disconnected (normal)\n\tBrightness: 0.5\n");
    EXPECT_FALSE(none.has_first);
    // An output without a Brightness line reads as 1.0.
    auto no_brightness = parse_xrandr_verbose("VGA-1 connected 800x600+0+0\n  800x600 60.0*\n");
    EXPECT_STREQ(no_brightness.first, "VGA-1");
    EXPECT_DOUBLE_EQ(no_brightness.first_brightness, 1.0);
}

TEST_F(PowerTest, BacklightGetWithSwitchedOffPrimary) {
    fake("xrandr", {reply_file("--verbose", "xrandr-verbose-primary-off.txt")}, 0);
    char source[64];
    int level = 0;
    // The switched-off primary gives no value, so the level comes from eDP-1 at 0.70.
    EXPECT_TRUE(orven_backlight_get(&level, nullptr, source, sizeof source));
    EXPECT_EQ(level, 70);
    EXPECT_STREQ(source, "xrandr:eDP-1");
}

// ------------------------------------------------------------ power profile

TEST_F(PowerTest, ProfileSetRemembersAndGetAnswersFromTheFile) {
    fake("powerprofilesctl", {}, 0);
    // An unknown name maps to balanced. The choice is written to the runtime file, and get then
    // answers from that file without running powerprofilesctl.
    EXPECT_TRUE(orven_power_profile_set("turbo"));  // unknown: balanced
    EXPECT_EQ(remembered(), "balanced\n");
    EXPECT_EQ(calls(), std::vector<std::string>{"powerprofilesctl set balanced"});
    clear_calls();
    char buf[32];
    EXPECT_TRUE(orven_power_profile_get(buf, sizeof buf));
    EXPECT_STREQ(buf, "balanced");
    EXPECT_TRUE(calls().empty());

    // eco and power-saver both send power-saver to the daemon and are both remembered as eco.
    struct Case {
        const char* name;
        const char* daemon;
        const char* remembered;
    } cases[] = {{"eco", "power-saver", "eco\n"}, {"power-saver", "power-saver", "eco\n"},
                 {"performance", "performance", "performance\n"}, {"balanced", "balanced", "balanced\n"}};
    for (const Case& c : cases) {
        clear_calls();
        EXPECT_TRUE(orven_power_profile_set(c.name));
        EXPECT_EQ(calls(), std::vector<std::string>{std::string("powerprofilesctl set ") + c.daemon});
        EXPECT_EQ(remembered(), c.remembered);
    }
    EXPECT_FALSE(orven_power_profile_set(nullptr));
}

TEST_F(PowerTest, ProfileSetWritesThePlatformProfile) {
    // eco is written as low-power to platform_profile with no daemon on PATH. Later, when the
    // daemon exits 1, the sysfs write alone still makes the call succeed.
    sys_file("/sys/firmware/acpi/platform_profile", "balanced\n");
    EXPECT_TRUE(orven_power_profile_set("eco"));
    EXPECT_EQ(read_text(sys("/sys/firmware/acpi/platform_profile")), "low-power");
    fake("powerprofilesctl", {}, 1);  // the daemon refuses: sysfs still works
    EXPECT_TRUE(orven_power_profile_set("performance"));
    EXPECT_EQ(read_text(sys("/sys/firmware/acpi/platform_profile")), "performance");
}

TEST_F(PowerTest, ProfileSetFailsWhenNothingTookEffect) {
    // Both paths fail, so the call returns false, yet the file still keeps the choice.
    fake("powerprofilesctl", {}, 1);
    EXPECT_FALSE(orven_power_profile_set("eco"));
    EXPECT_EQ(remembered(), "eco\n");  // the choice is still remembered
}

TEST_F(PowerTest, ProfileSetPrivilegedWriteTakesTheValueAsParameter) {
    sys_file("/sys/firmware/acpi/platform_profile", "balanced\n");
    // A read-only profile file makes the unprivileged write go through sudo -n. The value is
    // passed as the positional argument $1 to a fixed script, not placed in the script text. When
    // sudo exits 1, the call fails.
    chmod(sys("/sys/firmware/acpi/platform_profile").c_str(), 0444);
    fake("sudo", {}, 0);
    int r = run_unprivileged([] { return orven_power_profile_set("eco") ? 0 : 1; });
    EXPECT_EQ(r, 0);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0],
              "sudo -n sh -c printf '%s\\n' \"$1\" > /sys/firmware/acpi/platform_profile sh low-power");
    fake("sudo", {}, 1);
    EXPECT_EQ(run_unprivileged([] { return orven_power_profile_set("eco") ? 0 : 1; }), 1);
}

TEST_F(PowerTest, ProfileGetFromToolsAndSysfs) {
    char buf[32];
    // With nothing available, get fails but writes "balanced". A null buffer fails. The daemon's
    // power-saver is reported as eco.
    EXPECT_FALSE(orven_power_profile_get(buf, sizeof buf));
    EXPECT_STREQ(buf, "balanced");
    EXPECT_FALSE(orven_power_profile_get(nullptr, 4));

    fake("powerprofilesctl", {reply_file("get", "powerprofilesctl-get-power-saver.txt")});
    EXPECT_TRUE(orven_power_profile_get(buf, sizeof buf));
    EXPECT_STREQ(buf, "eco");
    fake("powerprofilesctl", {reply_file("get", "powerprofilesctl-get-performance.txt")});
    EXPECT_TRUE(orven_power_profile_get(buf, sizeof buf));
    EXPECT_STREQ(buf, "performance");

    // Without the daemon, platform_profile is mapped: low-power to eco, performance as is,
    // anything else to balanced.
    unlink((bin() + "/powerprofilesctl").c_str());
    struct Case {
        const char* acpi;
        const char* expect;
    } cases[] = {{"low-power\n", "eco"}, {"performance\n", "performance"}, {"quiet\n", "balanced"},
                 {"balanced-performance\n", "balanced"}};
    for (const Case& c : cases) {
        sys_file("/sys/firmware/acpi/platform_profile", c.acpi);
        EXPECT_TRUE(orven_power_profile_get(buf, sizeof buf));
        EXPECT_STREQ(buf, c.expect) << c.acpi;
    }
}

// ------------------------------------------------------------ power actions
// PATH holds only the fakes, so no real power command can be reached.

TEST_F(PowerTest, UnknownActionRunsNothing) {
    // Names match exactly: "halt", null and "Suspend" return 1 and run no command.
    fake("systemctl", {}, 0);
    EXPECT_EQ(orven_power_action("halt"), 1);
    EXPECT_EQ(orven_power_action(nullptr), 1);
    EXPECT_EQ(orven_power_action_direct("Suspend"), 1);
    EXPECT_TRUE(calls().empty());
}

TEST_F(PowerTest, ActionThroughSystemctlOrLoginctl) {
    fake("systemctl", {}, 0);
    fake("loginctl", {}, 0);
    // systemctl handles each of the four actions. When it fails, loginctl is tried, and its
    // success gives 0.
    for (const char* action : {"suspend", "hibernate", "reboot", "poweroff"}) {
        clear_calls();
        EXPECT_EQ(orven_power_action(action), 0);
        EXPECT_EQ(calls(), std::vector<std::string>{std::string("systemctl ") + action});
    }
    fake("systemctl", {reply_file("suspend", "systemctl-suspend-denied.txt", 1)}, 1);
    clear_calls();
    EXPECT_EQ(orven_power_action("suspend"), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"systemctl suspend", "loginctl suspend"}));
}

TEST_F(PowerTest, ActionFallbacks) {
    fake("systemctl", {reply_file("suspend", "systemctl-suspend-denied.txt", 1)}, 1);
    fake("loginctl", {reply_file("suspend", "loginctl-suspend-denied.txt", 1)}, 1);
    // sh exits 7 whenever it is reached, which tells the direct state write apart from other
    // fallbacks.
    fake("sh", {}, 7);
    // As root, after systemctl and loginctl fail, mem is written to /sys/power/state through sh
    // and its 7 is returned; orven-power-ctl is not used.
    if (geteuid() == 0) {
        // Root: no helper, no prefix.
        fake("orven-power-ctl", {}, 0);
        EXPECT_EQ(orven_power_action("suspend"), 7);
        EXPECT_EQ(calls(), (std::vector<std::string>{"systemctl suspend", "loginctl suspend",
                                                     "sh -c printf mem > /sys/power/state"}));
        unlink((bin() + "/orven-power-ctl").c_str());
    }
    fake("acpiconf", {}, 0);
    clear_calls();
    EXPECT_EQ(orven_power_action_direct("suspend"), 0);
    // The direct suspend ends with acpiconf -s 3.
    EXPECT_EQ(calls().back(), "acpiconf -s 3");
    fake("zzz", {}, 3);
    clear_calls();
    // Once zzz exists, it is the last command run and its 3 is returned; acpiconf is not tried
    // after it.
    EXPECT_EQ(orven_power_action_direct("suspend"), 3);
    EXPECT_EQ(calls().back(), "zzz");

    clear_calls();
    // Without ZZZ, hibernate stops after loginctl and returns its 1.
    EXPECT_EQ(orven_power_action_direct("hibernate"), 1);  // no ZZZ
    EXPECT_EQ(calls().back(), "loginctl hibernate");
    fake("ZZZ", {}, 0);
    EXPECT_EQ(orven_power_action_direct("hibernate"), 0);
    EXPECT_EQ(calls().back(), "ZZZ");

    fake("reboot", {}, 5);
    clear_calls();
    // After systemctl and loginctl fail, the reboot program runs and its 5 is returned.
    EXPECT_EQ(orven_power_action_direct("reboot"), 5);
    EXPECT_EQ(calls(), (std::vector<std::string>{"systemctl reboot", "loginctl reboot", "reboot"}));
    unlink((bin() + "/systemctl").c_str());
    unlink((bin() + "/loginctl").c_str());
    clear_calls();
    // With neither systemctl nor loginctl present and no poweroff program, nothing is found, so
    // the not-found code is returned and no command runs.
    EXPECT_EQ(orven_power_action_direct("poweroff"), ORVEN_RUN_NOT_FOUND);  // nothing at all installed
    EXPECT_TRUE(calls().empty());
}

TEST_F(PowerTest, ActionThroughThePrivilegedHelper) {
    fake("systemctl", {}, 1);
    fake("loginctl", {}, 1);
    fake("sudo", {}, 0);
    fake("orven-power-ctl", {}, 0);
    fake("zzz", {}, 0);
    // Without root, orven_power_action runs the helper through sudo -n, while
    // orven_power_action_direct runs zzz through sudo -n instead.
    EXPECT_EQ(run_unprivileged([] { return orven_power_action("suspend"); }), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"systemctl suspend", "loginctl suspend",
                                                 "sudo -n orven-power-ctl suspend"}));
    clear_calls();
    EXPECT_EQ(run_unprivileged([] { return orven_power_action_direct("suspend"); }), 0);
    EXPECT_EQ(calls(), (std::vector<std::string>{"systemctl suspend", "loginctl suspend", "sudo -n zzz"}));
}

}  // namespace
