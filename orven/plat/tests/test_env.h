// Test support: a private HOME/XDG tree, fake tools first on PATH that log
// their argv and print recorded outputs, and a fake /sys + /proc root.
#ifndef ORVEN_PLAT_TESTS_TEST_ENV_H
#define ORVEN_PLAT_TESTS_TEST_ENV_H

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace plat_test {

// Writes text to path, creating the parent directories.
void write_text(const std::string& path, const std::string& text);
std::string read_text(const std::string& path);
// Path of a recorded tool output under tests/recorded.
std::string recorded(const std::string& name);

// One answer of a fake tool: when its arguments (joined by spaces) equal
// `args`, it prints the recorded file (or the text) and exits with `exit`.
struct Reply {
    std::string args;
    std::string recorded_file;  // name under tests/recorded, or empty
    std::string text;
    int exit = 0;
};
Reply reply_file(std::string args, std::string file, int exit = 0);
Reply reply_text(std::string args, std::string text, int exit = 0);

// Every test gets its own tree: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_CACHE_HOME, XDG_RUNTIME_DIR, PATH = only the fake bin directory, and
// the library's kernel root pointing at root()/sys-root.
class PlatTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& dir() const { return dir_; }
    std::string home() const { return dir_ + "/home"; }
    std::string config() const { return dir_ + "/config"; }
    std::string runtime() const { return dir_ + "/runtime"; }
    std::string bin() const { return dir_ + "/bin"; }
    // A file below the fake kernel root ("/sys/class/..." -> <root>/sys/class/...).
    std::string sys(const std::string& abs_path) const { return dir_ + "/sys-root" + abs_path; }
    void sys_file(const std::string& abs_path, const std::string& text) { write_text(sys(abs_path), text); }

    // A fake tool: logs "name arg..." and answers from replies, else exits
    // with default_exit (printing nothing).
    void fake(const std::string& name, const std::vector<Reply>& replies, int default_exit = 1);
    // The logged calls, one "name arg..." per line, in order.
    std::vector<std::string> calls() const;
    void clear_calls();

    // Adds the system's own directories after the fakes (for tests that
    // run ordinary tools such as sh and sleep; never for power or audio).
    void allow_system_tools();

    // Runs fn in a child process as an unprivileged user (uid, default
    // nobody, when the tests run as root) and returns its exit status; the
    // tree is opened to that user first.
    int run_unprivileged(const std::function<int()>& fn, unsigned uid = 65534);

    // Sets or unsets one variable for this test; restored in TearDown.
    void set_env(const char* name, const char* value);

private:
    std::string dir_;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_env_;
};

}  // namespace plat_test

#endif
