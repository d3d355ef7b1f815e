/*
 * Tests the mailto/tel builders and the string utilities with tables of inputs, and tests the
 * launcher with fake openers in a temporary directory that PATH points at. Each fake is a shell
 * script that logs its arguments, one per line, so a test can read back the exact argv the
 * detached launcher passed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

#include "veyla/lib/files.h"
#include "testing/fixtures.h"
#include "veyla/lib/uri.h"

namespace veyla {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

TEST(Uri, Mailto) {
    const std::pair<const char*, const char*> cases[] = {
        {"  anna@example.org ", "mailto:anna@example.org"},
        {"MAILTO:  bob@x.de", "mailto:bob@x.de"},
        {"a b@x.de", "mailto:ab@x.de"},
        {"who?x=1@x.de", "mailto:who%3Fx%3D1@x.de"},
        {"ren\xC3\xA9@x.fr", "mailto:ren%C3%A9@x.fr"},
        {"a+tag_1.x-y@h", "mailto:a+tag_1.x-y@h"},
        {"@x.de", ""},
        {"anna@", ""},
        {"anna", ""},
        {"", ""},
        {"mailto:", ""},
        {"mailto:  ", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(mailto_uri(in), out) << in;
}

TEST(Uri, Tel) {
    const std::pair<const char*, const char*> cases[] = {
        {"+49 (30) 123-4567", "tel:+49301234567"}, {"123,456;789", "tel:123,456;789"},
        {"+,;", ""},                               {"0+1", "tel:01"},
        {"  *21#  ", "tel:*21#"},                  {"", ""},
        {"abc", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(tel_uri(in), out) << in;
}

TEST(Uri, JoinAndStrip) {
    EXPECT_EQ(join_fields({"only"}, ", "), "only");
    EXPECT_EQ(join_fields({}, ", "), "");
    EXPECT_EQ(join_fields({"a", "", "c"}, "/"), "a//c");
    EXPECT_EQ(strip_controls("a\tb\nc", true), "a  b\nc");
    EXPECT_EQ(strip_controls("a\tb\nc", false), "abc");
    EXPECT_EQ(strip_controls("x\r\x7f\x01\xC3\xA9", true), "x\xC3\xA9");
}

// Owns two temporary directories. One holds the fake openers and the other receives their argument
// log.
class Launcher : public ::testing::Test {
protected:
    // A fake opener that logs its arguments, one per line.
    void fake(const std::string& name) {
        const std::string path = bin_.file(name);
        // The script writes to a .part file and renames it when done, so wait_for_log never reads
        // a log that is only partly written.
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << log_path() << ".part\"\n"
                            << "/bin/mv \"" << log_path() << ".part\" \"" << log_path() << "\"\n";
        // Execute permission is what lets find_executable accept the script.
        fs::permissions(path, fs::perms::owner_all);
    }
    std::string log_path() const { return logs_.file("argv.log"); }
    // The opener runs detached; wait for its log with a generous deadline.
    std::string wait_for_log() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string text;
        // Polls every 20 ms. On timeout the sentinel text makes the comparing assertion fail with
        // a readable value.
        while (std::chrono::steady_clock::now() < deadline) {
            if (read_file(log_path(), text)) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "<no log>";
    }
    TempDir bin_, logs_;
};

TEST_F(Launcher, FindExecutable) {
    fake("tool");
    // Written without execute permission, so it must not be found even though its directory is on
    // PATH.
    std::ofstream(bin_.file("plain")) << "x";
    // Empty entries and a missing directory come first, so they must be skipped before the fake is
    // found.
    ScopedEnv path("PATH", "::/nonexistent:" + bin_.path());
    std::string found;
    EXPECT_TRUE(find_executable("tool", found));
    EXPECT_EQ(found, bin_.file("tool"));
    EXPECT_FALSE(find_executable("plain", found));
    ScopedEnv unset("PATH", std::nullopt);
    EXPECT_FALSE(find_executable("tool", found));
}

TEST_F(Launcher, Errors) {
    // PATH holds only the directory without fakes, so neither opener is found.
    ScopedEnv path("PATH", bin_.path());
    std::string error;
    EXPECT_FALSE(open_uri(" \t ", &error));
    EXPECT_EQ(error, "Empty URI");
    EXPECT_FALSE(open_uri("https://example.org", &error));
    EXPECT_EQ(error, "Neither xdg-open nor gio found in PATH");
    // Without an error pointer the failure is still reported through the return value.
    EXPECT_FALSE(open_uri("https://example.org"));
}

TEST_F(Launcher, PrefersXdgOpenAndPassesTheUriAsOneArgument) {
    fake("xdg-open");
    fake("gio");
    ScopedEnv path("PATH", bin_.path());
    // The blanks around the URI are trimmed. The shell metacharacters inside it reach the opener
    // verbatim as one argument, which shows that no shell interprets it.
    EXPECT_TRUE(open_uri("  mailto:a@b.c?subject=x y;$(rm -rf ~) "));
    EXPECT_EQ(wait_for_log(), "mailto:a@b.c?subject=x y;$(rm -rf ~)\n");
}

TEST_F(Launcher, FallsBackToGioOpen) {
    fake("gio");
    ScopedEnv path("PATH", bin_.path());
    std::string error;
    EXPECT_TRUE(open_uri(" https://example.org/a b ", &error));
    // gio gets "open" as its first argument, and the space inside the URI does not split it into
    // two arguments.
    EXPECT_EQ(wait_for_log(), "open\nhttps://example.org/a b\n");
}

}  // namespace
}  // namespace veyla
