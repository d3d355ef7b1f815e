/*
 * Checks how alarm popups and snooze notices become dunstify argument vectors, and how the icon,
 * the organizer program and executables on PATH are found. The vectors are compared word by word,
 * so any change to a flag, its order or the 21-word popup length breaks these tests. The lookup
 * test points the system root and PATH at temporary directories and resets the system root at the
 * end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "base/process.h"
#include "veyla/daemon/notification.h"
#include "veyla/daemon/process_util.h"
#include "veyla/daemon/system_root.h"
#include "veyla/daemon/tests/test_util.h"

namespace veyla {
namespace {

// The alarm fires at second 1000 and its event starts lead minutes later; for example, lead 15
// gives occurrence_time 1900. The 07:05 start is what every expected title shows.
Occurrence alarm(const std::string& summary, int lead, bool snoozed = false, const std::string& location = "") {
    Occurrence o;
    o.fire_time = 1000;
    o.occurrence_time = 1000 + 60 * lead;
    o.lead_minutes = lead;
    o.snoozed = snoozed;
    o.event.summary = summary;
    o.event.location = location;
    o.event.start_hour = 7;
    o.event.start_minute = 5;
    return o;
}

TEST(Popup, TitleAndBodyRules) {
    Config config;
    // The cases spell out the body rules. The summary, or "Calendar Event" when it is empty, gets
    // " [Snoozed]" when snoozed. A positive lead adds "Starts in N min", while a zero lead adds
    // "Starting now" only when there is a summary, and neither line appears for a snoozed alarm. A
    // location always adds a last "At:" line.
    struct Case {
        Occurrence o;
        const char* title;
        const char* body;
    } cases[] = {
        {alarm("Standup", 15, false, "Room 1"), "Veyla Reminder (07:05)", "Standup\nStarts in 15 min\nAt: Room 1"},
        {alarm("Standup", 0), "Veyla Reminder (07:05)", "Standup\nStarting now"},
        {alarm("", 0), "Veyla Reminder (07:05)", "Calendar Event"},
        {alarm("", 0, false, "Hall"), "Veyla Reminder (07:05)", "Calendar Event\nAt: Hall"},
        {alarm("", 5), "Veyla Reminder (07:05)", "Calendar Event\nStarts in 5 min"},
        {alarm("Call", 5, true), "Veyla Reminder (07:05)", "Call [Snoozed]"},
        {alarm("", 0, true, "X"), "Veyla Reminder (07:05)", "Calendar Event [Snoozed]\nAt: X"},
    };
    for (Case& c : cases) {
        auto argv = alarm_popup_argv(c.o, config);
        // Words 0 to 17 are the fixed flags. Then comes "--", so a title or body that begins with
        // '-' is not read as an option.
        ASSERT_EQ(argv.size(), 21u);
        EXPECT_EQ(argv[18], "--");
        EXPECT_EQ(argv[19], c.title);
        EXPECT_EQ(argv[20], c.body);
    }
    // An all-day event shows "All Day" in place of the start time.
    Occurrence all_day = alarm("Birthday", 0);
    all_day.event.all_day = true;
    EXPECT_EQ(alarm_popup_argv(all_day, config)[19], "Veyla Reminder (All Day)");
}

TEST(Popup, FixedArgumentsAndTimeOut) {
    Config config;
    config.alarm_timeout_sec = 2;  // below the popup's floor of 5 s
    config.snooze_min = 25;
    auto argv = alarm_popup_argv(alarm("A", 1), config);
    const std::vector<std::string> head = {"dunstify", "-a", "Veyla", "-u", "critical", "-i", "",
                                           "-t", "5000", "-h", "string:x-dunst-stack-tag:veyla-alarm", "-p",
                                           "-A", "dismiss,Dismiss", "-A", "snooze,Snooze 25m",
                                           "-A", "open,Open Veyla"};
    // The timeout goes out in milliseconds with 5 s as the least, so 2 s becomes 5000 and 60 s
    // becomes 60000. The snooze button's label carries snooze_min.
    EXPECT_EQ(std::vector<std::string>(argv.begin(), argv.begin() + 18), head);
    config.alarm_timeout_sec = 60;
    EXPECT_EQ(alarm_popup_argv(alarm("A", 1), config)[8], "60000");
}

TEST(Popup, SnoozeNotice) {
    Event e;
    // The notice uses the given program path as word 0, low urgency and a 4 s timeout. With an
    // empty summary the body is "Reminder snoozed".
    EXPECT_EQ(snooze_notice_argv("/p/dunstify", e, 7),
              (std::vector<std::string>{"/p/dunstify", "-a", "Veyla", "-u", "low", "-i", "", "-t", "4000",
                                        "-h", "string:x-dunst-stack-tag:veyla-alarm", "--", "Alarm Snoozed (7m)", "Reminder snoozed"}));
    e.summary = "-x";
    // The summary becomes the body after "--", so "-x" stays the last word.
    EXPECT_EQ(snooze_notice_argv("d", e, 1).back(), "-x");
}

TEST(Popup, IconAndOrganizerLookup) {
    testing_support::TempDir root;
    std::filesystem::current_path(root.path());
    set_system_root_for_tests(root.file("sys"));
    test::FakePath fakes({"veyla"});
    EXPECT_EQ(find_app_icon(), "");
    const std::string system_icon = root.file("sys/usr/share/icons/hicolor/256x256/apps/veyla.png");
    std::filesystem::create_directories(std::filesystem::path(system_icon).parent_path());
    test::write_text(system_icon, "png");
    // Once the hicolor icon under the system root exists, it comes back as an absolute path.
    EXPECT_EQ(find_app_icon(), system_icon);
    std::filesystem::create_directories(root.file("data"));
    test::write_text(root.file("data/veyla.png"), "png");
    // A data/veyla.png under the working directory wins over the system icon and comes back
    // relative.
    EXPECT_EQ(find_app_icon(), "data/veyla.png");
    EXPECT_EQ(find_organizer(), fakes.dir() + "/veyla");
    set_system_root_for_tests("");
}

TEST(FindInPath, Rules) {
    testing_support::TempDir dir;
    test::write_text(dir.file("tool"), "#!/bin/sh\n");
    chmod((dir.file("tool")).c_str(), 0755);
    test::write_text(dir.file("plain"), "x");
    std::filesystem::create_directories(dir.file("sub/tool"));
    chmod((dir.file("sub/tool")).c_str(), 0755);
    std::string out = "unchanged";
    {
        // Two empty entries come first, and sub/tool is a directory, so the search goes on to the
        // last entry and writes that tool's full path.
        testing_support::ScopedEnv path("PATH", "::" + dir.path() + "/sub:" + dir.path());
        EXPECT_TRUE(find_in_path("tool", out));  // a directory is skipped
        EXPECT_EQ(out, dir.file("tool"));
        EXPECT_FALSE(find_in_path("plain", out));  // not executable
        EXPECT_FALSE(find_in_path("", out));
    }
    testing_support::ScopedEnv unset("PATH", std::nullopt);
    EXPECT_FALSE(find_in_path("tool", out));
    EXPECT_TRUE(is_executable_file(dir.file("tool")));
    EXPECT_FALSE(is_executable_file(""));
    // A directory with execute bits does not count as an executable file.
    EXPECT_FALSE(is_executable_file(dir.file("sub/tool")));
}

TEST(SpawnDetached, RunsReparentedAndReturns) {
    test::FakePath fakes({"veyla"});
    using Argv = std::vector<std::string>;
    base::spawn_detached(Argv{});
    base::spawn_detached(Argv{"veyla", "--flag"});
    // The run is seen only in the fake's log, so the test polls it.
    ASSERT_TRUE(test::wait_until([&] { return !fakes.runs("veyla").empty(); }));
    EXPECT_EQ(fakes.runs("veyla")[0], (Argv{"veyla", "--flag"}));
    base::spawn_detached(Argv{"no-such-command"});  // the grandchild ends with 127, unseen
}

}  // namespace
}  // namespace veyla
